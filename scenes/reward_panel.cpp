// The reward reveal panel in the look of the HUD's panels: a dimmed screen, a cream card
// under a ribbon, the row of revealed rewards in their wells, and a button that closes it.
#include "scenes/reward_panel.h"

#include "platform/ui/horizontal_layout.h"
#include "rules/reward_manager.h"
#include "scenes/scene_kit.h"

using namespace Kit;

namespace {
constexpr Vector2 kCenter{0.5f, 0.5f}, kBottom{0.5f, 0};
}

GameObject* BuildRewardPanel(GameObject* canvas) {
    Panel panel = MakePanel("RewardPanel", canvas, "reward.title", {860, 760});
    GameObject* root = panel.root;
    GameObject* card = panel.card;

    GameObject* row = MakeRect("Rewards", card, kCenter, {0, 40}, {780, 280});
    row->AddComponent<HorizontalLayoutGroup>()->spacing = 30;

    // One entry: the reward's picture in a well, its amount under it.
    GameObject* entry = MakeRect("RewardEntry", root, kCenter, {0, 0}, {220, 270});
    AddImage(entry, SlicedArt("ui/well.svg", 64))->raycastTarget = false;
    GameObject* picture = MakeRect("RewardImage", entry, kCenter, {0, 35}, {150, 150});
    Image* image = AddImage(picture, nullptr);
    image->preserveAspect = true;
    image->raycastTarget = false;
    Text* amount =
        MakeLabel("RewardAmountText", entry, kCenter, {0, -85}, {200, 80}, "+0", 58, Color::White())
            ->GetComponent<Text>();
    amount->outlineWidth = 4;
    amount->outlineColor = Palette::Coral;
    entry->SetActive(false);

    auto* rewards = root->AddComponent<RewardManager>();
    rewards->rewardPrefab = entry;
    rewards->rewardContainer = row;
    rewards->allRewards = {
        {Art("ui/powerup_remove.svg", {1, 1}, 128, 128), 1},
        {Art("ui/powerup_bigger.svg", {1, 1}, 128, 128), 1},
        {Art("ui/powerup_small.svg", {1, 1}, 128, 128), 2},
        {Art("ui/star.svg", {1, 1}, 128, 128), 50},
        {Art("candies/classic/1024.svg", {1, 1}), 10},
    };

    Ref<GameObject> shown(root);
    MakeButton("CloseButton", card, kBottom, {0, 130}, {420, 140}, "green", "common.close", "",
               [shown] {
                   if (shown) shown->SetActive(false);
               });
    return root;
}
