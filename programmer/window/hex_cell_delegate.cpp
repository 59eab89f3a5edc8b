#include "programmer/window/hex_cell_delegate.h"

#include <QPainter>

namespace programmer {

HexCellDelegate::HexCellDelegate(QPoint textOffset, QObject* parent)
    : QStyledItemDelegate(parent), textOffset_(textOffset) {}

QFont HexCellDelegate::CellFont() {
    QFont font;
    font.setPointSize(11);
    font.setBold(true);
    return font;
}

void HexCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    const QVariant colour = index.data(Qt::ForegroundRole);
    painter->save();
    painter->setFont(CellFont());
    painter->setPen(colour.isValid() ? colour.value<QColor>()
                                     : option.palette.color(QPalette::Active, QPalette::Text));
    painter->drawText(option.rect.adjusted(textOffset_.x(), textOffset_.y(), 0, 0),
                      Qt::AlignLeft | Qt::AlignTop, index.data(Qt::DisplayRole).toString());
    painter->restore();
}

}  // namespace programmer
