#include "programmer/core/target_catalogue.h"

namespace programmer {

// Entries are looked up by the target's enum value.
static_assert(kTargetCatalogue[0].target == Target::AT89S51);
static_assert(kTargetCatalogue[1].target == Target::AT89S52);
static_assert(kTargetCatalogue[2].target == Target::AT89S8253);

const TargetInfo& CatalogueEntry(Target target) {
    return kTargetCatalogue[static_cast<size_t>(target)];
}

}  // namespace programmer
