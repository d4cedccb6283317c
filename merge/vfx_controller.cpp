// Effect lookups by value.
#include "merge/vfx_controller.h"

#include "platform/base/log.h"
#include "prefs_sound/sfx_controller.h"

// The merge sound follows the very same rule, so both read one table.
int VFXController::MergeEffectIndex(int value) {
    return SFXController::MergeSoundIndex(value);
}

GameObject* VFXController::GetMergeEffect(int value) const {
    const size_t index = static_cast<size_t>(MergeEffectIndex(value));
    if (index < mergeEffect.size()) return mergeEffect[index].get();
    if (mergeEffect.empty()) return nullptr;
    Log::WarningOnce("short merge effect table",
                     "The merge effect table has " + std::to_string(mergeEffect.size()) +
                         " effects, none for " + std::to_string(value) + "; using the last one");
    return mergeEffect.back().get();
}
