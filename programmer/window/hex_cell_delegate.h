#pragma once
// Draws a hex grid cell: only its text, 11 pt bold, at a fixed offset from the cell's top left
// corner, red when the model says so, else in the standard text colour. Selection and focus
// are never highlighted.

#include <QPoint>
#include <QStyledItemDelegate>

namespace programmer {

class HexCellDelegate final : public QStyledItemDelegate {
    Q_OBJECT
  public:
    HexCellDelegate(QPoint textOffset, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    static QFont CellFont();

  private:
    QPoint textOffset_;
};

}  // namespace programmer
