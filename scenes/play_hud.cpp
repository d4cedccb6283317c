// The HUD and the panels of the play scenes: score and best at the top, the stock of
// droppable candies and the power-ups with their counts at the bottom, the pick hint, the
// power-up and top-up panels, the pause panel and the result panel of each mode.
#include "scenes/play_hud.h"

#include <string>

#include "frontend/assists_mark.h"
#include "frontend/daily_board.h"
#include "frontend/how_to_play_controller.h"
#include "frontend/leaderboard_rank.h"
#include "frontend/panel_growth.h"
#include "frontend/playback_bar.h"
#include "frontend/stand_in.h"
#include "frontend/ui_controller.h"
#include "merge/animate_text_to_score.h"
#include "merge/candies_pack_controller.h"
#include "merge/emitter_controller.h"
#include "merge/hud_arrangement.h"
#include "platform/base/target.h"
#include "platform/graphics/tween_animation.h"
#include "platform/ui/horizontal_layout.h"
#include "platform/ui/key_navigation.h"
#include "prefs_sound/sfx_controller.h"
#include "rules/container_controller.h"
#include "rules/game_controller.h"
#include "rules/game_recorder.h"
#include "rules/power_up_controller.h"
#include "scenes/how_to_play_panel.h"
#include "scenes/play_scene.h"
#include "scenes/scene_kit.h"
#include "scenes/settings_panel.h"

using namespace Kit;

namespace {

constexpr Vector2 kTop{0.5f, 1}, kBottom{0.5f, 0}, kCenter{0.5f, 0.5f};

// A caption over a result's number ("Score", "Level"), small and light.
GameObject* Caption(const std::string& name, GameObject* parent, float y, const std::string& key) {
    GameObject* o =
        MakeKeyLabel(name, parent, kTop, {0, y}, {700, 56}, key, 40, Palette::CocoaLight);
    o->GetComponent<Text>()->wrap = false;
    return o;
}

// The level a stage panel reports, from y down; returns the top of the next row.
float LevelLine(GameObject* card, GameController* game, float y) {
    // "Level 3" centred as one, whatever the caption's length in the current language.
    GameObject* line = MakeRect("Level", card, kTop, {0, y - 40}, {700, 70});
    auto* row = line->AddComponent<HorizontalLayoutGroup>();
    row->spacing = 18;
    row->fitTextWidths = true;
    MakeKeyLabel("Caption", line, kCenter, {}, {300, 70}, "result.level", 48, Palette::Cocoa)
        ->GetComponent<Text>()
        ->wrap = false;
    Text* number = MakeLabel("Number", line, kCenter, {}, {120, 70}, "", 56, Palette::Coral)
                       ->GetComponent<Text>();
    number->wrap = false;
    game->levelNumberText.emplace_back(number);
    return y - 105;
}

// The line under the score that shows the game's verified place on the leaderboard, when
// the game sends its games to one; returns the top of the next row.
float RankLine(GameObject* card, float y) {
    if (!Leaderboard::Current()) return y;
    GameObject* line = MakeRect("Rank", card, kTop, {0, y - 30}, {700, 60});
    auto* row = line->AddComponent<HorizontalLayoutGroup>();
    row->spacing = 14;
    row->fitTextWidths = true;
    GameObject* caption = MakeKeyLabel("Caption", line, kCenter, {}, {500, 60},
                                       "result.rank_checking", 38, Palette::CocoaLight);
    caption->GetComponent<Text>()->wrap = false;
    Text* number = MakeLabel("Number", line, kCenter, {}, {120, 60}, "", 44, Palette::Coral)
                       ->GetComponent<Text>();
    number->wrap = false;
    auto* rank = line->AddComponent<LeaderboardRank>();
    rank->caption = caption->GetComponent<LocalizedText>();
    rank->number = number;
    return y - 75;
}

// The "Score 120" and "Best 300" lines of a result card from y down, registered with the
// HUD; the mark is a starburst that takes the score's place on a new record (the score
// label hides, its caption with it). Returns the mark; *bottom is the top of the next row.
GameObject* ScoreLines(GameObject* card, UIController* ui, float y, float* bottom) {
    GameObject* scoreLine =
        MakeLabel("ScoreLabel", card, kTop, {0, y - 120}, {700, 120}, "0", 96, Palette::Cocoa);
    ui->scoreText.emplace_back(scoreLine->GetComponent<Text>());
    GameObject* caption = Caption("Caption", scoreLine, 0, "result.score");
    RectOf(caption)->SetAnchoredPosition({0, 30});  // just above the number
    GameObject* bestLine = MakeRect("Best", card, kTop, {0, y - 250}, {700, 70});
    // "Best of all modes 🏆 300": the trophy right of the middle, the caption ending left of
    // it (in a long language smaller, on the card) and the value starting right of it. One
    // best for free play and the stages: the caption says so, so that a stage's "NEW BEST!"
    // does not read as that stage's record.
    GameObject* trophy = MakeRect("Trophy", bestLine, kCenter, {80, 2}, {64, 64});
    AddImage(trophy, Art("ui/trophy.svg", {1, 1}, 128, 128))->raycastTarget = false;
    Text* bestCaption = MakeKeyLabel("Caption", bestLine, kCenter, {-165, 0}, {410, 70},
                                     "result.best_all_modes", 40, Palette::CocoaLight)
                            ->GetComponent<Text>();
    bestCaption->alignment = TextAnchor::MiddleRight;
    bestCaption->wrap = false;
    GameObject* bestValue = MakeLabel("HighScoreLabel", bestLine, kCenter, {270, 0}, {260, 70}, "0",
                                      52, Palette::CocoaLight);
    bestValue->GetComponent<Text>()->alignment = TextAnchor::MiddleLeft;
    ui->highScoreText.emplace_back(bestValue->GetComponent<Text>());
    GameObject* mark = MakeRect("NewRecord", card, kTop, {0, y - 105}, {210, 210});
    AddImage(mark, Art("ui/starburst.svg", {1, 1}))->raycastTarget = false;
    MakeKeyLabel("Caption", mark, kCenter, {0, 0}, {160, 100}, "result.new_best", 34,
                 Color::White())
        ->GetComponent<Text>()
        ->outlineWidth = 3;
    auto* pop = mark->AddComponent<TweenAnimation>();
    pop->from = {0.4f, 0.4f, 1};
    pop->to = {1, 1, 1};
    pop->duration = 0.45f;
    pop->ease = Ease::OutBack;
    pop->realtime = true;
    pop->playOnStart = true;
    mark->SetActive(false);
    *bottom = y - 305;
    return mark;
}

// A column of chunky buttons from y down; the last one closes the card.
// Escape (a controller's B) presses the button at `back` (the last one when -1).
void Buttons(GameObject* card, float y,
             std::vector<std::tuple<std::string, std::string, std::string, std::string,
                                    std::function<void()>>>
                 specs,
             int back = -1) {
    constexpr float kHeight = 140, kStep = 165, kBelowLast = 64;
    // name, style, caption key, icon, action — stacked from y down.
    float bottom = y;
    std::vector<Button*> made;
    for (auto& [name, style, caption, icon, action] : specs) {
        made.push_back(MakeButton(name, card, kTop, {0, y - kHeight / 2}, {560, kHeight}, style,
                                  caption, icon, action));
        bottom = y - kHeight;
        y -= kStep;
    }
    RectOf(card)->sizeDelta.y = -bottom + kBelowLast;
    if (!made.empty() && card->parent())
        card->parent()->AddComponent<BackButton>()->button =
            made[back < 0 ? made.size() - 1 : static_cast<size_t>(back)];
}

// A card of a caption, a text and a stack of buttons may be laid out narrower when grown:
// its texts wrap in a narrower box and its buttons narrow with the card.
PanelGrowth* Reflows(const Panel& p) {
    auto* growth = p.root->GetComponent<PanelGrowth>();
    growth->reflows = true;
    return growth;
}

// A result card's "played with assists" line, in the margin under its last button.
void MarkAssists(GameObject* card) {
    GameObject* mark = MakeKeyLabel("AssistsMark", card, {0.5f, 0}, {0, 34}, {700, 44},
                                    "result.assists_on", 30, Palette::CocoaLight);
    mark->SetActive(false);
    card->AddComponent<AssistsMark>()->mark = mark;
}

// What every part of the HUD is built with: the scene's components to fill and the layers
// it is laid out on.
struct Hud {
    GameMode mode;
    GameController* game;
    UIController* ui;
    EmitterController* emitter;
    CandiesPackController* packs;
    AnimateTextToScore* flyText;
    ContainerController* board;
    PowerUpController* powerUps;
    GameObject* canvas;  // the panels, over the whole screen
    GameObject* safe;    // the bars, clear of a notch and a home bar
    HudArrangement* arrangement;
};

// Top bar, all of it above the band the dropper's candy moves in: best (or the target),
// score (or the clock), pause. A stage fits its goal and level number into the side
// columns as a second row.
void TopBar(const Hud& h) {
    const GameMode mode = h.mode;
    GameController* game = h.game;
    UIController* ui = h.ui;
    GameObject* safe = h.safe;
    HudArrangement* arrange = h.arrangement;
    Ref<GameController> g(game);
    const bool stage = mode == GameMode::Stages;
    // Beside the jar the cards stand in the left column: the score over the best and the
    // next candy (a stage's shorter row over its chips, StageChips); the pause goes to the
    // right column's top.
    const float besideRow = stage ? -272.0f : -300.0f;
    GameObject* scoreCard = MakeCard("ScoreCard", safe, kTop, {0, -110}, {380, 180});
    arrange->Add(RectOf(scoreCard), {kTop, {0, -110}, {380, 180}}, HudSpot::Left);
    GameObject* leftPill =
        MakeCard("LeftCard", safe, kTop, {-370, stage ? -64.0f : -110}, {250, stage ? 88.0f : 150});
    arrange->Add(RectOf(leftPill), {kTop, {-95, besideRow}, RectOf(leftPill)->sizeDelta},
                 HudSpot::Left);
    const float pauseSize = stage ? 112 : 150;
    Button* pause =
        MakeRoundButton("PauseButton", safe, kTop, stage ? Vector2{438, -64} : Vector2{395, -110},
                        pauseSize, "pause", Palette::CocoaLight, [g] {
                            if (g) g->PauseGame();
                        });
    arrange->Add(RectOf(pause->gameObject()), {kTop, {190, -110}, {pauseSize, pauseSize}},
                 HudSpot::Right);
    // The next candy, between the score and the pause button: a stage's shorter row gives
    // it a shorter card.
    {
        const float height = stage ? 88 : 150, y = stage ? -64 : -110;
        GameObject* card = MakeCard("NextCard", safe, kTop, {258, y}, {124, height});
        arrange->Add(RectOf(card), {kTop, {125, besideRow}, {124, height}}, HudSpot::Left);
        Text* caption = MakeKeyLabel("Caption", card, kTop, {0, stage ? -16.0f : -26.0f}, {112, 32},
                                     "hud.next", stage ? 22 : 26, Palette::CocoaLight)
                            ->GetComponent<Text>();
        caption->wrap = false;  // one line, smaller when it must be
        const float size = stage ? 50 : 84;
        GameObject* candy =
            MakeRect("Candy", card, kBottom, {0, (stage ? 8.0f : 14.0f) + size / 2}, {size, size});
        Image* picture = AddImage(candy, nullptr);
        picture->raycastTarget = false;
        picture->preserveAspect = true;
        h.emitter->previewCard = card;
        h.emitter->previewImage = picture;
    }
    if (mode == GameMode::TimeChallenge) {
        MakeKeyLabel("Caption", scoreCard, kTop, {0, -40}, {400, 50}, "hud.time", 36,
                     Palette::CocoaLight);
        GameObject* clock =
            MakeLabel("Clock", scoreCard, kCenter, {0, -16}, {400, 110}, "00:00", 84);
        game->text = clock->GetComponent<Text>();
        MakeKeyLabel("Caption", leftPill, kTop, {0, -30}, {230, 40}, "hud.make", 30,
                     Palette::CocoaLight);
        GameObject* targets = MakeRect("TargetContainer", leftPill, kCenter, {0, -14}, {100, 100});
        for (const char* value : {"64", "128", "256"}) {
            GameObject* t = MakeRect(value, targets, kCenter, {0, 0}, {100, 100});
            AddImage(t, nullptr)->raycastTarget = false;
            // The value on the candy, as the board prints it.
            Text* label =
                MakeLabel("Value", t, kCenter, {0, 2}, {100, 60}, value, 34, Color::White())
                    ->GetComponent<Text>();
            label->outlineWidth = 3;
            label->wrap = false;
            t->SetActive(false);
        }
        game->TargetContainer = targets;
    } else {
        // The caption belongs to the score, and goes with it when a new record hides the
        // score labels; the best then stands in the box.
        GameObject* score = MakeLabel("Score", scoreCard, kCenter, {0, -16}, {400, 110}, "0", 92);
        ui->scoreText.emplace_back(score->GetComponent<Text>());
        MakeKeyLabel("Caption", score, kCenter, {0, 66}, {400, 50}, "hud.score", 36,
                     Palette::CocoaLight);
        GameObject* bestInstead = MakeRect("BestInstead", scoreCard, kCenter, {0, 0}, {440, 180});
        MakeKeyLabel("Caption", bestInstead, kCenter, {0, 50}, {400, 50}, "hud.best", 36,
                     Palette::Coral);
        GameObject* shown = MakeLabel("Best", bestInstead, kCenter, {0, -16}, {400, 110}, "0", 92);
        ui->highScoreText.emplace_back(shown->GetComponent<Text>());
        bestInstead->SetActive(false);
        auto* swap = scoreCard->AddComponent<StandIn>();
        swap->watched = score;
        swap->standIn = bestInstead;

        const float icon = stage ? 56 : 70;
        GameObject* trophy = MakeRect("Trophy", leftPill, kCenter, {-72, 0}, {icon, icon});
        AddImage(trophy, Art("ui/trophy.svg", {1, 1}, 128, 128))->raycastTarget = false;
        GameObject* best = MakeLabel("Best", leftPill, kCenter, {30, 0}, {150, 80}, "0",
                                     stage ? 44 : 50, Palette::CocoaLight);
        ui->highScoreText.emplace_back(best->GetComponent<Text>());
    }
}

// A stage's goal and level number, in coral chips under the top bar.
void StageChips(const Hud& h) {
    GameController* game = h.game;
    GameObject* safe = h.safe;
    // Coral chips, as the badges are; the goal's yellow mark-up reads on them.
    auto chip = [&](const std::string& name, float x, const std::string& captionKey) {
        GameObject* o = MakeRect(name, safe, kTop, {x, -164}, {250, 84});
        h.arrangement->Add(RectOf(o), {kTop, {x < 0 ? -135.0f : 135.0f, -400}, {250, 84}},
                           HudSpot::Left);
        AddImage(o, SlicedArt("ui/badge.svg", 30, 64, 64))->raycastTarget = false;
        MakeKeyLabel("Caption", o, kCenter, {-52, 1}, {130, 60}, captionKey, 28, Color::White())
            ->GetComponent<Text>()
            ->wrap = false;
        Text* value = MakeLabel("Value", o, kCenter, {62, 1}, {110, 70}, "", 40, Color::White())
                          ->GetComponent<Text>();
        value->outlineWidth = 3;
        value->wrap = false;
        return value;
    };
    game->LevelText = chip("GoalCard", -370, "hud.goal");
    game->levelNumberText.emplace_back(chip("LevelCard", 370, "hud.level"));
}

// The stock wells of free style, with their counts, and the flying "+1" that refills one.
void StockWells(const Hud& h, GameObject* bottom) {
    CandiesPackController* packs = h.packs;
    EmitterController* emitter = h.emitter;
    AnimateTextToScore* flyText = h.flyText;
    GameObject* canvas = h.canvas;
    for (int k = 0; k < 3; ++k) {
        GameObject* well = MakeRect("Slot" + std::to_string(k), bottom, kCenter,
                                    {-370.0f + 180 * k, 0}, {165, 165});
        h.arrangement->Add(RectOf(well), {kTop, {-180.0f + 180 * k, -330}, {165, 165}});
        AddImage(well, SlicedArt("ui/well.svg", 64));
        auto* pulse = well->AddComponent<TweenAnimation>();
        pulse->from = {1.18f, 1.18f, 1};
        pulse->to = {1, 1, 1};
        pulse->duration = 0.25f;
        pulse->ease = Ease::OutBack;
        GameObject* candy = MakeRect("Candy", well, kCenter, {0, 0}, {120, 120});
        packs->DropableCandies.emplace_back(AddImage(candy, nullptr));
        // The value on the candy, as the board prints it, so the slot reads without its
        // colour.
        Text* value = MakeLabel("Value", candy, kCenter, {0, 2}, {110, 70}, std::to_string(2 << k),
                                44, Color::White())
                          ->GetComponent<Text>();
        value->outlineWidth = 4;
        value->wrap = false;
        GameObject* badge = MakeRect("Badge", well, kCenter, {56, 56}, {76, 76});
        AddImage(badge, Art("ui/badge.svg", {1, 1}, 64, 64))->raycastTarget = false;
        GameObject* count =
            MakeLabel("Count", badge, kCenter, {0, 1}, {56, 56}, "0", 38, Color::White());
        emitter->AvailablesCountText.emplace_back(count->GetComponent<Text>());
        flyText->targets.emplace_back(RectOf(well));
    }
    for (size_t k = 0; k < emitter->AvailablesCountText.size(); ++k)
        emitter->AvailablesCountText[k]->text = std::to_string(emitter->AvailablesCount[k]);
    // The flying "+1" that refills a slot.
    GameObject* fly =
        MakeLabel("FlyText", canvas, kCenter, {0, 0}, {140, 70}, "+1", 40, Color::White());
    fly->GetComponent<Text>()->outlineWidth = 4;
    fly->GetComponent<Text>()->outlineColor = Palette::Coral;
    fly->SetActive(false);
    flyText->animatedTextPrefab = fly;
}

// The three power-up buttons with their counts.
void PowerUpButtons(const Hud& h, GameObject* bottom) {
    const GameMode mode = h.mode;
    PowerUpController* powerUps = h.powerUps;
    Ref<UIController> u(h.ui);
    const char* icons[] = {"powerup_remove", "powerup_bigger", "powerup_small"};
    Ref<Text>* countLabels[] = {&powerUps->powerUp1Text, &powerUps->powerUp2Text,
                                &powerUps->powerUp3Text};
    std::shared_ptr<Sprite>* pictures[] = {&powerUps->powerUp1Sprite, &powerUps->powerUp2Sprite,
                                           &powerUps->powerUp3Sprite};
    for (int i = 0; i < 3; ++i) {
        const int index = i + 1;
        const bool free = mode == GameMode::FreeStyle;
        const float x = free ? 175.0f + 130 * i : -150.0f + 150 * i;
        Button* b = MakeRoundButton("PowerUp" + std::to_string(index), bottom, kCenter, {x, 0}, 130,
                                    icons[i], Color::White(), [u, index] {
                                        if (u) u->ShowPowerUpPanel(index);
                                    });
        // Beside the jar: under the stock wells, or where they would be.
        h.arrangement->Add(
            RectOf(b->gameObject()),
            {kTop,
             {(free ? -150.0f : -160.0f) + (free ? 150 : 160) * i, free ? -510.0f : -330.0f},
             {130, 130}});
        // The icons are full colour; the round face stays cream.
        b->gameObject()->GetChild(0)->GetComponent<Image>()->color = Color::White();
        *pictures[i] = Art("ui/" + std::string(icons[i]) + ".svg", {1, 1}, 128, 128);
        GameObject* badge = MakeRect("Badge", b->gameObject(), kCenter, {46, 46}, {62, 62});
        AddImage(badge, Art("ui/badge.svg", {1, 1}, 64, 64))->raycastTarget = false;
        GameObject* count =
            MakeLabel("Count", badge, kCenter, {0, 1}, {46, 46}, "1", 32, Color::White());
        *countLabels[i] = count->GetComponent<Text>();
    }
}

// Watching a recording: the playback bar in the bottom bar's place, with a line of how far
// it has come, the pause, the speed, the skip and the way out.
void PlaybackBarUi(const Hud& h, GameObject* bottom) {
    GameObject* bar = MakeRect("PlaybackBar", h.safe, kBottom, {0, 125}, {1080, 230});
    // On an object of its own: the bar it shows starts hidden.
    auto* playback = GameObject::Create("Playback")->AddComponent<PlaybackBar>();
    playback->bar = bar;
    playback->playerBar = bottom;
    const Ref<PlaybackBar> p(playback);
    GameObject* title = MakeKeyLabel("Title", bar, kCenter, {-390, 92}, {240, 56}, "replay.title",
                                     38, Color::White());
    title->GetComponent<Text>()->outlineWidth = 3;
    constexpr float kTrack = 600;
    GameObject* track = MakeRect("Progress", bar, kCenter, {110, 92}, {kTrack, 18});
    AddImage(track, nullptr, Color(Palette::Cocoa.r, Palette::Cocoa.g, Palette::Cocoa.b, 0.25f))
        ->raycastTarget = false;
    GameObject* fill = MakeRect("Fill", track, {0, 0.5f}, {0, 0}, {0, 18});
    AddImage(fill, nullptr, Palette::Coral)->raycastTarget = false;
    playback->progressFill = fill->GetComponent<RectTransform>();
    playback->progressWidth = kTrack;

    GameObject* controls = MakeRect("Controls", bar, kCenter, {-100, -20}, {600, 140});
    playback->controls = controls;
    Button* pause = MakeRoundButton("PauseButton", controls, kCenter, {-200, 0}, 130, "pause",
                                    Palette::CocoaLight, [p] {
                                        if (p) p->TogglePause();
                                    });
    playback->pauseIcon = pause->gameObject()->GetChild(0)->GetComponent<Image>();
    playback->pauseSprite = Art("ui/pause.svg", {1, 1}, 128, 128);
    playback->playSprite = Art("ui/play.svg", {1, 1}, 128, 128);
    Button* speed = MakeRoundButton("SpeedButton", controls, kCenter, {0, 0}, 130, "pause",
                                    Palette::CocoaLight, [p] {
                                        if (p) p->NextSpeed();
                                    });
    speed->gameObject()->GetChild(0)->SetActive(false);  // a number in place of the icon
    playback->speedLabel =
        MakeLabel("Speed", speed->gameObject(), kCenter, {0, 4}, {110, 70}, "1x", 44)
            ->GetComponent<Text>();
    MakeRoundButton("SkipButton", controls, kCenter, {200, 0}, 130, "next", Palette::CocoaLight,
                    [p] {
                        if (p) p->SkipToEnd();
                    });
    MakeRoundButton("LeaveButton", bar, kCenter, {400, -20}, 130, "home", Palette::CocoaLight, [p] {
        if (p) p->Leave();
    });
    bar->SetActive(false);
}

// Shown over the board while a pick mode waits for a tap; it never takes the tap.
void PickHint(const Hud& h) {
    GameObject* safe = h.safe;
    ContainerController* board = h.board;
    GameObject* hint = MakeRect("PickHint", safe, kTop, {0, -450}, {380, 76});
    h.arrangement->Add(RectOf(hint), {kTop, {0, -240}, {380, 76}}, HudSpot::Middle);
    AddImage(hint, SlicedArt("ui/badge.svg", 30, 64, 64))->raycastTarget = false;
    GameObject* caption = MakeKeyLabel("Caption", hint, kCenter, {0, 1}, {360, 70}, "hud.pick_hint",
                                       38, Color::White());
    caption->GetComponent<Text>()->wrap = false;
    hint->SetActive(false);
    board->pickHint = hint;
}

// Power-up information panel.
void PowerUpPanel(const Hud& h) {
    UIController* ui = h.ui;
    GameObject* canvas = h.canvas;
    Ref<UIController> u(ui);
    ui->powerupNames = {"powerup.pop", "powerup.grow", "powerup.sweep"};
    ui->powerupDetails = {"powerup.pop_detail", "powerup.grow_detail", "powerup.sweep_detail"};
    Panel p = MakePanel("PowerUpPanel", canvas, "powerup.title");
    GameObject* name = MakeKeyLabel("Name", p.card, kTop, {0, -230}, {700, 90}, "", 64);
    GameObject* detail =
        MakeKeyLabel("Detail", p.card, kTop, {0, -350}, {700, 150}, "", 40, Palette::CocoaLight);
    Reflows(p);
    ui->PowerUpPanel = p.root;
    ui->powerupName = name->GetComponent<Text>();
    ui->powerupDetail = detail->GetComponent<Text>();
    Buttons(p.card, -450,
            {{"UseButton", "green", "powerup.use", "",
              [u] {
                  if (u) u->UsePowerUp();
              }},
             {"CloseButton", "cream", "common.not_now", "", [p] { p.root->SetActive(false); }}});
}

// The top-up offer for a power-up that has run out.
void TopUpPanel(const Hud& h) {
    PowerUpController* powerUps = h.powerUps;
    GameObject* canvas = h.canvas;
    Ref<PowerUpController> stock(powerUps);
    Panel p = MakePanel("RewardedVideoPanel", canvas, "topup.title");
    GameObject* picture = MakeRect("PowerUpImage", p.card, kTop, {0, -320}, {200, 200});
    powerUps->rewardedPowerUpImage = AddImage(picture, powerUps->powerUp1Sprite);
    powerUps->rewardedPowerUpImage->raycastTarget = false;
    MakeKeyLabel("Offer", p.card, kTop, {0, -520}, {700, 130}, "topup.offer", 40,
                 Palette::CocoaLight);
    Buttons(p.card, -610,
            {{"WatchVideoButton", "green", "topup.watch", "play",
              [stock] {
                  if (stock) stock->ShowRewardedVideoAd();
              }},
             {"NoThanksButton", "cream", "common.no_thanks", "", [stock] {
                  if (stock) stock->SkipRewardedVideo();
              }}});
    Reflows(p);
    powerUps->rewardedVideoPanel = p.root;
}

// Pause panel, with the profile and the rate-us entry.
void PausePanel(const Hud& h) {
    GameController* game = h.game;
    UIController* ui = h.ui;
    GameObject* canvas = h.canvas;
    Ref<GameController> g(game);
    Ref<UIController> u(ui);
    Panel p = MakePanel("PausePanel", canvas, "pause.title");
    GameObject* avatar = MakeRect("ProfilePhoto", p.card, kTop, {-250, -250}, {130, 130});
    ui->profilePhoto = AddImage(avatar, nullptr);
    for (int i = 1; i <= 6; ++i)
        ui->profilePhotos.push_back(Art("ui/profile_" + std::to_string(i) + ".svg", {1, 1}));
    GameObject* name = MakeLabel("PlayerName", p.card, kTop, {60, -250}, {460, 90}, "", 52);
    name->GetComponent<Text>()->alignment = TextAnchor::MiddleLeft;
    ui->playerName = name->GetComponent<Text>();
    // Too narrow for both side by side, the name goes under the picture.
    Reflows(p)->AddGroup({avatar, name}, 20);
    Buttons(p.card, -350,
            {{"ResumeButton", "green", "pause.resume", "play",
              [g] {
                  if (g) g->ResumeGame();
              }},
             {"RestartButton", "cream", "pause.restart", "restart",
              [u] {
                  if (u) u->OnRestart();
              }},
             {"SettingsButton", "cream", "pause.settings", "settings",
              [u] {
                  if (u) u->OpenSettings();
              }},
             {"MainMenuButton", "cream", "common.main_menu", "home",
              [g] {
                  if (g) g->OnMainMenu();
              }},
             {"RateButton", "pink", "pause.rate", "star",
              [u] {
                  if (u) u->ShowRatePanel();
              }}},
            0);  // Escape resumes
    game->pausePanel = p.root;
}

// Asking for a rating, opened from the pause panel.
void RatePanel(const Hud& h) {
    UIController* ui = h.ui;
    GameObject* canvas = h.canvas;
    Ref<UIController> u(ui);
    Panel p = MakePanel("RatePanel", canvas, "rate.title");
    MakeKeyLabel("Question", p.card, kTop, {0, -260}, {700, 130}, "rate.question", 40,
                 Palette::CocoaLight);
    Buttons(p.card, -350,
            {{"RateNowButton", "green", "rate.now", "star",
              [u] {
                  if (u) u->OnUserRated();
              }},
             {"LaterButton", "cream", "rate.later", "", [u] {
                  if (u) u->HideRatePanel();
              }}});
    Reflows(p);
    ui->ratePanel = p.root;
}

// "Watch" on a result panel: the game that just ended, from its start.
std::function<void()> Watch() {
    return [] {
        if (SFXController::Instance) SFXController::Instance->PlayClick();
        if (GameRecorder::Instance) GameRecorder::Instance->WatchAgain();
    };
}

// Free style's result: the jar is full, or the stock is out.
void FreeStyleResult(const Hud& h) {
    UIController* ui = h.ui;
    GameObject* canvas = h.canvas;
    Ref<GameController> g(h.game);
    auto restart = [g] {
        if (g) g->OnRestart();
    };
    auto menu = [g] {
        if (g) g->OnMainMenu();
    };
    Panel p = MakePanel("GameFailPanel", canvas, "result.jar_full");
    ui->gameFailTitle = p.card->FindChild("Ribbon")->FindChild("Title")->GetComponent<Text>();
    float y = 0;
    ui->highlightHighScore = ScoreLines(p.card, ui, -100, &y);
    y = RankLine(p.card, y);
    Buttons(p.card, y,
            {{"RestartButton", "green", "result.play_again", "restart", restart},
             {"WatchButton", "blue", "result.watch", "play", Watch()},
             {"MainMenuButton", "cream", "common.main_menu", "home", menu}});
    MarkAssists(p.card);
    ui->gameFailPanel = p.root;
}

// The daily game's chip under the top bar: "Daily candy" or "Practice", and the date.
void DailyChip(const Hud& h, DailyBoard* daily) {
    GameObject* chip = MakeRect("DailyChip", h.safe, kTop, {0, -218}, {480, 56});
    AddImage(chip, SlicedArt("ui/badge.svg", 30, 64, 64))->raycastTarget = false;
    GameObject* line = MakeRect("Line", chip, kCenter, {0, 1}, {450, 50});
    auto* row = line->AddComponent<HorizontalLayoutGroup>();
    row->spacing = 16;
    row->fitTextWidths = true;
    Text* caption =
        MakeKeyLabel("Caption", line, kCenter, {}, {280, 50}, "hud.daily", 28, Color::White())
            ->GetComponent<Text>();
    caption->wrap = false;
    // Outlined like the date: tall letters (Japanese, Thai) reach the badge's light shine.
    caption->outlineWidth = 2;
    Text* date = MakeLabel("Date", line, kCenter, {}, {180, 50}, "", 28, Color::White())
                     ->GetComponent<Text>();
    date->wrap = false;
    date->outlineWidth = 2;
    // Beside the jar, under the left column's cards.
    h.arrangement->Add(RectOf(chip), {kTop, {0, -430}, {480, 56}}, HudSpot::Left);
    chip->SetActive(false);
    daily->chip = chip;
    daily->chipCaption = caption;
    daily->chipDate = date;
}

// The daily game's result: the score, the daily best and the days in a row, whether this
// game was the day's try, and the share line to copy.
void DailyResult(const Hud& h, DailyBoard* daily) {
    Ref<GameController> g(h.game);
    Ref<DailyBoard> d(daily);
    Panel p = MakePanel("DailyResultPanel", h.canvas, "result.daily");
    daily->dateText =
        MakeLabel("Date", p.card, kTop, {0, -100}, {700, 60}, "", 40, Palette::CocoaLight)
            ->GetComponent<Text>();
    Caption("Caption", p.card, -175, "result.score");
    daily->scoreText =
        MakeLabel("ScoreLabel", p.card, kTop, {0, -265}, {700, 120}, "0", 96, Palette::Cocoa)
            ->GetComponent<Text>();
    // Two columns: the daily best and the days in a row.
    const auto column = [&](const std::string& name, float x, const std::string& key) {
        GameObject* box = MakeRect(name, p.card, kTop, {x, -400}, {380, 130});
        MakeKeyLabel("Caption", box, kTop, {0, -28}, {380, 56}, key, 36, Palette::CocoaLight)
            ->GetComponent<Text>()
            ->wrap = false;
        Text* value = MakeLabel("Value", box, kTop, {0, -92}, {380, 70}, "0", 56, Palette::Coral)
                          ->GetComponent<Text>();
        value->wrap = false;
        return value;
    };
    daily->bestText = column("Best", -195, "result.daily_best");
    daily->streakText = column("Streak", 195, "result.daily_streak");
    daily->status = MakeKeyLabel("Status", p.card, kTop, {0, -525}, {760, 100},
                                 "result.daily_counted", 36, Palette::CocoaLight)
                        ->GetComponent<Text>();
    float y = RankLine(p.card, -600);
    std::vector<
        std::tuple<std::string, std::string, std::string, std::string, std::function<void()>>>
        buttons = {{"ShareButton", "green", "result.share", "",
                    [d] {
                        if (d) d->CopyShareLine();
                    }},
                   {"LinkButton", "blue", "result.copy_link", "",
                    [d] {
                        if (d) d->CopyLink();
                    }},
                   {"PracticeButton", "cream", "result.practice", "restart",
                    [g] {
                        if (g) g->OnRestart();
                    }},
                   {"WatchButton", "blue", "result.watch", "play", Watch()},
                   {"MainMenuButton", "cream", "common.main_menu", "home", [g] {
                        if (g) g->OnMainMenu();
                    }}};
    // Only a page has an address to share; elsewhere the button is left out.
    if (!PageCanShareLinks()) buttons.erase(buttons.begin() + 1);
    Buttons(p.card, y, std::move(buttons));
    if (GameObject* share = p.card->FindChild("ShareButton"))
        if (GameObject* caption = share->FindChild("Caption"))
            daily->shareLabel = caption->GetComponent<Text>();
    daily->linkButton = p.card->FindChild("LinkButton");
    MarkAssists(p.card);
    daily->panel = p.root;
}

// The time challenge's results: made in time, or the time is up.
void TimeResults(const Hud& h) {
    UIController* ui = h.ui;
    GameObject* canvas = h.canvas;
    Ref<GameController> g(h.game);
    auto menu = [g] {
        if (g) g->OnMainMenu();
    };
    Panel win = MakePanel("TimeBasedGameWinPanel", canvas, "result.time_win");
    GameObject* stars = MakeRect("Stars", win.card, kTop, {0, -250}, {420, 130});
    for (int i = 0; i < 3; ++i)
        AddImage(
            MakeRect("Star", stars, kCenter, {-140.0f + 140 * i, i == 1 ? 20.0f : 0}, {120, 120}),
            Art("ui/star.svg", {1, 1}, 128, 128))
            ->raycastTarget = false;
    Buttons(win.card, -360,
            {{"NewChallengeButton", "green", "result.new_challenge", "next",
              [g] {
                  if (g) g->OnGetNewChallenge();
              }},
             {"WatchButton", "blue", "result.watch", "play", Watch()},
             {"MainMenuButton", "cream", "common.main_menu", "home", menu}});
    MarkAssists(win.card);
    ui->timeBasedGameWinPanel = win.root;
    Panel fail = MakePanel("TimeBasedGameFailPanel", canvas, "result.time_up");
    ui->timeFailHint = MakeKeyLabel("Hint", fail.card, kTop, {0, -240}, {700, 110},
                                    "result.time_fail_hint", 40, Palette::CocoaLight)
                           ->GetComponent<Text>();
    Buttons(fail.card, -340,
            {{"ReplayButton", "green", "result.try_again", "restart",
              [g] {
                  if (g) g->OnReplayChallenge();
              }},
             {"NewChallengeButton", "blue", "result.new_challenge", "next",
              [g] {
                  if (g) g->OnGetNewChallenge();
              }},
             {"WatchButton", "cream", "result.watch", "play", Watch()},
             {"MainMenuButton", "cream", "common.main_menu", "home", menu}});
    MarkAssists(fail.card);
    ui->timeBasedGameFailPanel = fail.root;
}

// A stage's results: complete, or the jar is full.
void StageResults(const Hud& h) {
    GameController* game = h.game;
    UIController* ui = h.ui;
    GameObject* canvas = h.canvas;
    Ref<GameController> g(game);
    auto menu = [g] {
        if (g) g->OnMainMenu();
    };
    Panel win = MakePanel("LevelsGameWinPanel", canvas, "result.level_complete");
    float y = LevelLine(win.card, game, -100);
    ui->levels_Win_highlightHighScore = ScoreLines(win.card, ui, y, &y);
    y = RankLine(win.card, y);
    Buttons(win.card, y,
            {{"NextLevelButton", "green", "result.next_level", "next",
              [g] {
                  if (g) g->OnPlayNextLevel();
              }},
             {"ReplayLevelButton", "cream", "result.replay_level", "restart",
              [g] {
                  if (g) g->OnRePlayLevel();
              }},
             {"WatchButton", "blue", "result.watch", "play", Watch()},
             {"MainMenuButton", "cream", "common.main_menu", "home", menu}});
    MarkAssists(win.card);
    ui->levelsGameWinPanel = win.root;
    Panel fail = MakePanel("LevelsGameFailPanel", canvas, "result.jar_full");
    y = LevelLine(fail.card, game, -100);
    ui->levels_Fail_highlightHighScore = ScoreLines(fail.card, ui, y, &y);
    y = RankLine(fail.card, y);
    Buttons(fail.card, y,
            {{"ReplayLevelButton", "green", "result.replay_level", "restart",
              [g] {
                  if (g) g->OnRePlayLevel();
              }},
             {"WatchButton", "blue", "result.watch", "play", Watch()},
             {"MainMenuButton", "cream", "common.main_menu", "home", menu}});
    MarkAssists(fail.card);
    ui->levelsGameFailPanel = fail.root;
}

}  // namespace

void BuildPlayHud(GameMode mode, GameController* game, UIController* ui, EmitterController* emitter,
                  CandiesPackController* packs, AnimateTextToScore* flyText,
                  ContainerController* board, PowerUpController* powerUps) {
    GameObject* canvas = MakeCanvas("Canvas", 0);
    // The bars keep clear of a notch and a home bar; the panels' dimmed layers cover the
    // whole screen and centre their cards.
    GameObject* safe = MakeSafeArea(canvas);
    // Above and below the jar, or beside it on a screen much wider than tall (a phone on its
    // side): the bars' cards move into two columns there (merge/hud_arrangement.h).
    auto* arrangement = safe->AddComponent<HudArrangement>();
    const Hud h{mode,  game,     ui,     emitter, packs,      flyText,
                board, powerUps, canvas, safe,    arrangement};

    TopBar(h);
    if (mode == GameMode::Stages) StageChips(h);
    // Bottom bar: the stock wells (free style) and the power-up buttons.
    GameObject* bottom = MakeRect("BottomBar", safe, kBottom, {0, 125}, {1080, 230});
    arrangement->Add(RectOf(bottom), {kTop, {0, 0}, {HudLayout::kColumnWidth, 0}}, HudSpot::Right,
                     true);
    if (mode == GameMode::FreeStyle) StockWells(h, bottom);
    PowerUpButtons(h, bottom);
    PlaybackBarUi(h, bottom);
    PickHint(h);
    PowerUpPanel(h);
    TopUpPanel(h);
    PausePanel(h);
    RatePanel(h);
    if (mode == GameMode::FreeStyle) {
        FreeStyleResult(h);
        auto* daily = GameObject::Create("Daily")->AddComponent<DailyBoard>();
        DailyChip(h, daily);
        DailyResult(h, daily);
    }
    if (mode == GameMode::TimeChallenge) TimeResults(h);
    if (mode == GameMode::Stages) StageResults(h);
    // The player's first game starts with the rules.
    BuildHowToPlayPanel(canvas)->openOnFirstGame = true;
    // Last, so it draws over the pause panel it is opened from.
    BuildSettingsPanel(canvas, ui);
}
