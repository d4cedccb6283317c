// Applying the chosen pack.
#include "merge/candies_pack_controller.h"

#include "merge/factor_controller.h"
#include "prefs_sound/saved_prefs.h"
#include "rules/game_controller.h"

namespace {
// GetCandiesPacks returns this by reference when there is no pack, so it must outlive the call.
const std::vector<std::shared_ptr<Sprite>> kNoSprites;

// A pack with too few pictures repeats its last one: with five, k = 7 gets entry 4. An empty pack
// gives null.
std::shared_ptr<Sprite> Entry(const CandiesPackSprites& pack, size_t k) {
    if (pack.AllSprites.empty()) return nullptr;
    return k < pack.AllSprites.size() ? pack.AllSprites[k] : pack.AllSprites.back();
}
}  // namespace

const CandiesPackSprites* CandiesPackController::ChosenPack() const {
    if (AllPacks.empty()) return nullptr;
    // The running game's choice goes before the saved one, which serves scenes without a game
    // controller.
    const int chosen = GameController::Instance ? GameController::Instance->CandiesPack()
                                                : SavedPrefs::CandiesPack();
    const int index = SavedPrefs::IndexInTable(PrefKey::SelectedCandies, chosen,
                                               static_cast<int>(AllPacks.size()), 1);
    return AllPacks[static_cast<size_t>(index)].get();
}

const std::vector<std::shared_ptr<Sprite>>& CandiesPackController::GetCandiesPacks() const {
    const CandiesPackSprites* pack = ChosenPack();
    return pack ? pack->AllSprites : kNoSprites;
}

// With no pack to apply, the scene keeps the pictures it was laid out with.
void CandiesPackController::Awake() {
    const CandiesPackSprites* pack = ChosenPack();
    if (!pack) return;
    for (size_t k = 0; k < InGameRenderers.size(); ++k) {
        if (InGameRenderers[k]) InGameRenderers[k]->sprite = Entry(*pack, k);
    }
    for (size_t k = 0; k < DropableCandies.size(); ++k) {
        if (DropableCandies[k]) DropableCandies[k]->sprite = Entry(*pack, k);
    }
    for (size_t k = 0; k < UIGameRenderers.size(); ++k) {
        if (UIGameRenderers[k]) UIGameRenderers[k]->overrideSprite = Entry(*pack, k);
    }
    // This table receives the pack's own list, without the repeats Entry supplies, and only if its
    // controller is already registered when this runs.
    if (FactorController::Instance) FactorController::Instance->sprites = pack->AllSprites;
}
