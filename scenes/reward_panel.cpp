// The reward reveal panel in the look of the HUD's panels: a dimmed screen, a cream card
// under a ribbon, the row of revealed rewards in their wells, and a button that closes it.
#include "scenes/reward_panel.h"

#include "platform/ui/horizontal_layout.h"
#include "rules/reward_manager.h"
#include "scenes/scene_kit.h"

using namespace Kit;

namespace {
constexpr Vector2 kTop{0.5f, 1}, kCenter{0.5f, 0.5f}, kBottom{0.5f, 0};
}

GameObject* BuildRewardPanel(GameObject* canvas) {
    GameObject* root = MakeStretch("RewardPanel", canvas);
    AddImage(root, nullptr, Palette::Dim);
    GameObject* card = MakeRect("Card", root, kCenter, {0, 0}, {860, 760});
    AddImage(card, SlicedArt("ui/panel.svg", 64));
    GameObject* ribbon = MakeRect("Ribbon", card, kTop, {0, 10}, {820, 205});
    AddImage(ribbon, Art("ui/ribbon.svg", {1, 1}, 1024, 256))->raycastTarget = false;
    Text* title = MakeKeyLabel("Title", ribbon, kCenter, {0, 18}, {600, 120}, "reward.title", 56,
                               Color::White())
                      ->GetComponent<Text>();
    title->outlineWidth = 4;
    title->outlineColor = Color(0.55f, 0.2f, 0.25f, 0.6f);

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

    Ref<GameObject> panel(root);
    MakeButton("CloseButton", card, kBottom, {0, 130}, {420, 140}, "green", "common.close", "",
               [panel] {
                   if (panel) panel->SetActive(false);
               });
    root->SetActive(false);
    return root;
}
