// The per-tier table.
#include "merge/factor_controller.h"

#include "platform/base/log.h"

namespace {
// Looks a candy's value up in one fixed table whose row holds its scale, mass and picture index
// together. GetSpriteFactor carries the picture index on into the scene's sprites vector, whose
// length is independent of this table.
struct TierRow {
    int value;
    float scale;
    float mass;
    int picture;
};
constexpr TierRow kTiers[] = {
    {2, 0.2f, 1, 0},    {4, 0.24f, 2, 1},     {8, 0.3f, 3, 2},    {16, 0.38f, 4, 3},
    {32, 0.48f, 5, 4},  {64, 0.6f, 6, 5},     {128, 0.74f, 7, 6}, {256, 0.9f, 8, 7},
    {512, 1.08f, 9, 8}, {1024, 1.28f, 10, 9},
};
constexpr TierRow kOtherValue = {0, 0.2f, 1, 0};

const TierRow& RowOf(int value) {
    for (const TierRow& row : kTiers) {
        if (row.value == value) return row;
    }
    // Only an exact match counts, so 3 or 2048 ends here and takes the same scale, mass and
    // picture as a 2.
    return kOtherValue;
}
}  // namespace

float FactorController::GetScaleFactor(int value) {
    return RowOf(value).scale;
}
float FactorController::GetMassFactor(int value) {
    return RowOf(value).mass;
}
int FactorController::GetPictureIndex(int value) {
    return RowOf(value).picture;
}

std::shared_ptr<Sprite> FactorController::GetSpriteFactor(int value) const {
    const size_t index = static_cast<size_t>(GetPictureIndex(value));
    if (index < sprites.size()) return sprites[index];
    // Tested before the fallback below, because back() on an empty vector is undefined. With 8
    // pictures, 512 asks for index 8 and gets sprites[7].
    if (sprites.empty()) {
        Log::Warning("The candy picture table is empty; " + std::to_string(value) +
                     " keeps its picture");
        return nullptr;
    }
    Log::WarningOnce("short candy picture table",
                     "The candy picture table has " + std::to_string(sprites.size()) +
                         " pictures, none for " + std::to_string(value) + "; using the last one");
    return sprites.back();
}
