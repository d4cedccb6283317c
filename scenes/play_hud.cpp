// The HUD and the panels of the play scenes: score and best at the top, the stock of
// droppable candies and the power-ups with their counts at the bottom, the pick hint, the
// power-up and top-up panels, the pause panel and the result panel of each mode.
#include "scenes/play_hud.h"

#include <string>

#include "frontend/ui_controller.h"
#include "merge/animate_text_to_score.h"
#include "merge/candies_pack_controller.h"
#include "merge/emitter_controller.h"
#include "platform/tween_animation.h"
#include "rules/container_controller.h"
#include "rules/game_controller.h"
#include "rules/power_up_controller.h"
#include "scenes/play_scene.h"
#include "scenes/scene_kit.h"

using namespace Kit;

namespace {

constexpr Vector2 kTop{0.5f, 1}, kBottom{0.5f, 0}, kCenter{0.5f, 0.5f};

// A rounded cream card.
GameObject* Card(const std::string& name, GameObject* parent, Vector2 anchor, Vector2 at, Vector2 size) {
    GameObject* o = MakeRect(name, parent, anchor, at, size);
    AddImage(o, SlicedArt("ui/panel.svg", 64));
    return o;
}

// A full-screen dimmed layer holding a card: the look of every panel over the board.
struct Panel {
    GameObject* root;
    GameObject* card;
};

Panel MakePanel(const std::string& name, GameObject* canvas, const std::string& headingKey,
                float cardHeight) {
    GameObject* root = MakeStretch(name, canvas);
    AddImage(root, nullptr, Palette::Dim);  // catches presses so nothing reaches the board
    GameObject* card = Card("Card", root, kCenter, {0, 0}, {860, cardHeight});
    auto* slide = card->AddComponent<TweenAnimation>();
    slide->kind = TweenAnimation::Kind::LocalMove;
    slide->from = {0, -260, 0};
    slide->to = {0, 0, 0};
    slide->duration = 0.35f;
    slide->ease = Ease::OutBack;
    slide->realtime = true;
    slide->playOnStart = true;
    GameObject* ribbon = MakeRect("Ribbon", card, kTop, {0, 10}, {820, 205});
    auto* ribbonImage = AddImage(ribbon, Art("ui/ribbon.svg", {1, 1}, 1024, 256));
    ribbonImage->raycastTarget = false;
    GameObject* title =
        MakeKeyLabel("Title", ribbon, kCenter, {0, 18}, {620, 120}, headingKey, 62, Color::White());
    title->GetComponent<Text>()->outlineWidth = 4;
    title->GetComponent<Text>()->outlineColor = Color(0.55f, 0.2f, 0.25f, 0.6f);
    root->SetActive(false);
    return {root, card};
}

// "Score 120" and "Best 300" lines on a result card, registered with the HUD; the mark is
// a starburst that replaces the score line on a new record.
GameObject* ScoreLines(GameObject* card, UIController* ui, float y) {
    GameObject* scoreLine = MakeLabel("ScoreLabel", card, kTop, {0, y}, {700, 120}, "0", 96, Palette::Cocoa);
    ui->scoreText.emplace_back(scoreLine->GetComponent<Text>());
    GameObject* bestLine = MakeRect("Best", card, kTop, {0, y - 165}, {700, 70});
    GameObject* trophy = MakeRect("Trophy", bestLine, kCenter, {-110, 0}, {64, 64});
    AddImage(trophy, Art("ui/trophy.svg", {1, 1}, 128, 128))->raycastTarget = false;
    GameObject* bestValue = MakeLabel("HighScoreLabel", bestLine, kCenter, {40, 0}, {240, 70}, "0", 52, Palette::CocoaLight);
    ui->highScoreText.emplace_back(bestValue->GetComponent<Text>());
    GameObject* mark = MakeRect("NewRecord", card, kTop, {0, y + 20}, {230, 230});
    AddImage(mark, Art("ui/starburst.svg", {1, 1}))->raycastTarget = false;
    MakeKeyLabel("Caption", mark, kCenter, {0, 0}, {170, 100}, "result.new_best", 36,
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
    return mark;
}

void Buttons(GameObject* card, float y, std::vector<std::tuple<std::string, std::string, std::string, std::string,
                                                               std::function<void()>>> specs) {
    // name, style, caption key, icon, action — stacked from y down.
    for (auto& [name, style, caption, icon, action] : specs) {
        MakeButton(name, card, kTop, {0, y}, {560, 140}, style, caption, icon, action);
        y -= 165;
    }
}

}  // namespace

void BuildPlayHud(GameMode mode, GameController* game, UIController* ui, EmitterController* emitter,
                  CandiesPackController* packs, AnimateTextToScore* flyText,
                  ContainerController* board, PowerUpController* powerUps) {
    GameObject* canvas = MakeCanvas("Canvas", 0);
    // The bars keep clear of a notch and a home bar; the panels' dimmed layers cover the
    // whole screen and centre their cards.
    GameObject* safe = MakeSafeArea(canvas);
    Ref<GameController> g(game);
    Ref<UIController> u(ui);
    Ref<PowerUpController> stock(powerUps);

    // Top bar: best (or the target), score (or the clock), pause.
    GameObject* scoreCard = Card("ScoreCard", safe, kTop, {0, -120}, {440, 190});
    GameObject* leftPill = Card("LeftCard", safe, kTop, {-370, -120}, {250, 150});
    MakeRoundButton("PauseButton", safe, kTop, {395, -120}, 150, "pause", Palette::CocoaLight, [g] {
        if (g) g->PauseGame();
    });
    if (mode == GameMode::TimeChallenge) {
        MakeKeyLabel("Caption", scoreCard, kTop, {0, -42}, {400, 50}, "hud.time", 36,
                     Palette::CocoaLight);
        GameObject* clock = MakeLabel("Clock", scoreCard, kCenter, {0, -18}, {400, 110}, "00:00", 84);
        game->text = clock->GetComponent<Text>();
        MakeKeyLabel("Caption", leftPill, kTop, {0, -30}, {230, 40}, "hud.make", 30,
                     Palette::CocoaLight);
        GameObject* targets = MakeRect("TargetContainer", leftPill, kCenter, {0, -14}, {100, 100});
        for (const char* value : {"64", "128", "256"}) {
            GameObject* t = MakeRect(value, targets, kCenter, {0, 0}, {100, 100});
            AddImage(t, nullptr)->raycastTarget = false;
            t->SetActive(false);
        }
        game->TargetContainer = targets;
    } else {
        MakeKeyLabel("Caption", scoreCard, kTop, {0, -42}, {400, 50}, "hud.score", 36,
                     Palette::CocoaLight);
        GameObject* score = MakeLabel("Score", scoreCard, kCenter, {0, -18}, {400, 110}, "0", 92);
        ui->scoreText.emplace_back(score->GetComponent<Text>());
        GameObject* trophy = MakeRect("Trophy", leftPill, kCenter, {-72, 0}, {70, 70});
        AddImage(trophy, Art("ui/trophy.svg", {1, 1}, 128, 128))->raycastTarget = false;
        GameObject* best = MakeLabel("Best", leftPill, kCenter, {30, 0}, {150, 80}, "0", 50, Palette::CocoaLight);
        ui->highScoreText.emplace_back(best->GetComponent<Text>());
    }
    if (mode == GameMode::Stages) {
        // A dark pill, so the goal's bright yellow mark-up reads.
        GameObject* goal = MakeRect("GoalCard", safe, kTop, {-370, -255}, {250, 84});
        AddImage(goal, SlicedArt("ui/badge.svg", 30, 64, 64), Palette::Cocoa);
        MakeKeyLabel("Caption", goal, kCenter, {-62, 0}, {110, 60}, "hud.goal", 28, Palette::Cream);
        GameObject* level = MakeLabel("LevelText", goal, kCenter, {44, 0}, {140, 70}, "", 40, Palette::Cocoa);
        level->GetComponent<Text>()->outlineWidth = 3;
        game->LevelText = level->GetComponent<Text>();
    }

    // Bottom bar: the stock wells (free style) and the power-up buttons.
    GameObject* bottom = MakeRect("BottomBar", safe, kBottom, {0, 125}, {1080, 230});
    if (mode == GameMode::FreeStyle) {
        for (int k = 0; k < 3; ++k) {
            GameObject* well = MakeRect("Slot" + std::to_string(k), bottom, kCenter, {-370.0f + 180 * k, 0}, {165, 165});
            AddImage(well, SlicedArt("ui/well.svg", 64));
            auto* pulse = well->AddComponent<TweenAnimation>();
            pulse->from = {1.18f, 1.18f, 1};
            pulse->to = {1, 1, 1};
            pulse->duration = 0.25f;
            pulse->ease = Ease::OutBack;
            GameObject* candy = MakeRect("Candy", well, kCenter, {0, 0}, {120, 120});
            packs->DropableCandies.emplace_back(AddImage(candy, nullptr));
            GameObject* badge = MakeRect("Badge", well, kCenter, {56, 56}, {76, 76});
            AddImage(badge, Art("ui/badge.svg", {1, 1}, 64, 64))->raycastTarget = false;
            GameObject* count = MakeLabel("Count", badge, kCenter, {0, 1}, {76, 76}, "0", 38, Color::White());
            emitter->AvailablesCountText.emplace_back(count->GetComponent<Text>());
            flyText->targets.emplace_back(RectOf(well));
        }
        for (size_t k = 0; k < emitter->AvailablesCountText.size(); ++k)
            emitter->AvailablesCountText[k]->text = std::to_string(emitter->AvailablesCount[k]);
        // The flying "+1" that refills a slot.
        GameObject* fly = MakeLabel("FlyText", canvas, kCenter, {0, 0}, {140, 70}, "+1", 40, Color::White());
        fly->GetComponent<Text>()->outlineWidth = 4;
        fly->GetComponent<Text>()->outlineColor = Palette::Coral;
        fly->SetActive(false);
        flyText->animatedTextPrefab = fly;
    }
    const char* icons[] = {"powerup_remove", "powerup_bigger", "powerup_small"};
    Ref<Text>* countLabels[] = {&powerUps->powerUp1Text, &powerUps->powerUp2Text,
                                &powerUps->powerUp3Text};
    std::shared_ptr<Sprite>* pictures[] = {&powerUps->powerUp1Sprite, &powerUps->powerUp2Sprite,
                                           &powerUps->powerUp3Sprite};
    for (int i = 0; i < 3; ++i) {
        const int index = i + 1;
        const float x = mode == GameMode::FreeStyle ? 175.0f + 130 * i : -150.0f + 150 * i;
        Button* b = MakeRoundButton("PowerUp" + std::to_string(index), bottom, kCenter, {x, 0}, 130, icons[i],
                                    Color::White(), [u, index] {
                                        if (u) u->ShowPowerUpPanel(index);
                                    });
        // The icons are full colour; the round face stays cream.
        b->gameObject()->GetChild(0)->GetComponent<Image>()->color = Color::White();
        *pictures[i] = Art("ui/" + std::string(icons[i]) + ".svg", {1, 1}, 128, 128);
        GameObject* badge = MakeRect("Badge", b->gameObject(), kCenter, {46, 46}, {62, 62});
        AddImage(badge, Art("ui/badge.svg", {1, 1}, 64, 64))->raycastTarget = false;
        GameObject* count =
            MakeLabel("Count", badge, kCenter, {0, 1}, {62, 62}, "1", 32, Color::White());
        *countLabels[i] = count->GetComponent<Text>();
    }

    // Shown over the board while a pick mode waits for a tap; it never takes the tap.
    {
        GameObject* hint = MakeRect("PickHint", safe, kTop, {0, -450}, {380, 76});
        AddImage(hint, SlicedArt("ui/badge.svg", 30, 64, 64), Palette::Cocoa)->raycastTarget =
            false;
        GameObject* caption = MakeKeyLabel("Caption", hint, kCenter, {0, 1}, {360, 70},
                                           "hud.pick_hint", 38, Palette::Cream);
        caption->GetComponent<Text>()->wrap = false;
        hint->SetActive(false);
        board->pickHint = hint;
    }
    ui->powerupNames = {"powerup.pop", "powerup.grow", "powerup.sweep"};
    ui->powerupDetails = {"powerup.pop_detail", "powerup.grow_detail", "powerup.sweep_detail"};

    // Power-up information panel.
    {
        Panel p = MakePanel("PowerUpPanel", canvas, "powerup.title", 760);
        GameObject* name = MakeKeyLabel("Name", p.card, kTop, {0, -230}, {700, 90}, "", 64);
        GameObject* detail = MakeKeyLabel("Detail", p.card, kTop, {0, -350}, {700, 150}, "", 40,
                                          Palette::CocoaLight);
        ui->PowerUpPanel = p.root;
        ui->powerupName = name->GetComponent<Text>();
        ui->powerupDetail = detail->GetComponent<Text>();
        Buttons(
            p.card, -520,
            {{"UseButton", "green", "powerup.use", "",
              [u] {
                  if (u) u->UsePowerUp();
              }},
             {"CloseButton", "cream", "common.not_now", "", [p] { p.root->SetActive(false); }}});
    }

    // The top-up offer for a power-up that has run out.
    {
        Panel p = MakePanel("RewardedVideoPanel", canvas, "topup.title", 980);
        GameObject* picture = MakeRect("PowerUpImage", p.card, kTop, {0, -320}, {200, 200});
        powerUps->rewardedPowerUpImage = AddImage(picture, powerUps->powerUp1Sprite);
        powerUps->rewardedPowerUpImage->raycastTarget = false;
        MakeKeyLabel("Offer", p.card, kTop, {0, -520}, {700, 130}, "topup.offer", 40,
                     Palette::CocoaLight);
        Buttons(p.card, -680,
                {{"WatchVideoButton", "green", "topup.watch", "play",
                  [stock] {
                      if (stock) stock->ShowRewardedVideoAd();
                  }},
                 {"NoThanksButton", "cream", "common.no_thanks", "", [stock] {
                      if (stock) stock->SkipRewardedVideo();
                  }}});
        powerUps->rewardedVideoPanel = p.root;
    }

    // Pause panel, with the profile and the rate-us entry.
    {
        Panel p = MakePanel("PausePanel", canvas, "pause.title", 1080);
        GameObject* avatar = MakeRect("ProfilePhoto", p.card, kTop, {-250, -250}, {130, 130});
        ui->profilePhoto = AddImage(avatar, nullptr);
        for (int i = 1; i <= 6; ++i) ui->profilePhotos.push_back(Art("ui/profile_" + std::to_string(i) + ".svg", {1, 1}));
        GameObject* name = MakeLabel("PlayerName", p.card, kTop, {60, -250}, {460, 90}, "", 52);
        name->GetComponent<Text>()->alignment = TextAnchor::MiddleLeft;
        ui->playerName = name->GetComponent<Text>();
        Buttons(p.card, -420,
                {{"ResumeButton", "green", "pause.resume", "play",
                  [g] {
                      if (g) g->ResumeGame();
                  }},
                 {"RestartButton", "cream", "pause.restart", "restart",
                  [u] {
                      if (u) u->OnRestart();
                  }},
                 {"MainMenuButton", "cream", "common.main_menu", "home",
                  [g] {
                      if (g) g->OnMainMenu();
                  }},
                 {"RateButton", "pink", "pause.rate", "star", [u] {
                      if (u) u->ShowRatePanel();
                  }}});
        game->pausePanel = p.root;
    }
    {
        Panel p = MakePanel("RatePanel", canvas, "rate.title", 700);
        MakeKeyLabel("Question", p.card, kTop, {0, -260}, {700, 130}, "rate.question", 40,
                     Palette::CocoaLight);
        Buttons(p.card, -420,
                {{"RateNowButton", "green", "rate.now", "star",
                  [u] {
                      if (u) u->OnUserRated();
                  }},
                 {"LaterButton", "cream", "rate.later", "", [u] {
                      if (u) u->HideRatePanel();
                  }}});
        ui->ratePanel = p.root;
    }

    // Result panels.
    auto restart = [g] { if (g) g->OnRestart(); };
    auto menu = [g] { if (g) g->OnMainMenu(); };
    if (mode == GameMode::FreeStyle) {
        Panel p = MakePanel("GameFailPanel", canvas, "result.jar_full", 1000);
        ui->highlightHighScore = ScoreLines(p.card, ui, -270);
        Buttons(p.card, -580,
                {{"RestartButton", "green", "result.play_again", "restart", restart},
                 {"MainMenuButton", "cream", "common.main_menu", "home", menu}});
        ui->gameFailPanel = p.root;
    }
    if (mode == GameMode::TimeChallenge) {
        Panel win = MakePanel("TimeBasedGameWinPanel", canvas, "result.time_win", 820);
        GameObject* stars = MakeRect("Stars", win.card, kTop, {0, -290}, {420, 130});
        for (int i = 0; i < 3; ++i)
            AddImage(MakeRect("Star", stars, kCenter, {-140.0f + 140 * i, i == 1 ? 20.0f : 0}, {120, 120}),
                     Art("ui/star.svg", {1, 1}, 128, 128))->raycastTarget = false;
        Buttons(win.card, -440,
                {{"NewChallengeButton", "green", "result.new_challenge", "next",
                  [g] {
                      if (g) g->OnGetNewChallenge();
                  }},
                 {"MainMenuButton", "cream", "common.main_menu", "home", menu}});
        ui->timeBasedGameWinPanel = win.root;
        Panel fail = MakePanel("TimeBasedGameFailPanel", canvas, "result.time_up", 900);
        MakeKeyLabel("Hint", fail.card, kTop, {0, -270}, {700, 110}, "result.time_fail_hint", 40,
                     Palette::CocoaLight);
        Buttons(fail.card, -400,
                {{"ReplayButton", "green", "result.try_again", "restart",
                  [g] {
                      if (g) g->OnReplayChallenge();
                  }},
                 {"NewChallengeButton", "blue", "result.new_challenge", "next",
                  [g] {
                      if (g) g->OnGetNewChallenge();
                  }},
                 {"MainMenuButton", "cream", "common.main_menu", "home", menu}});
        ui->timeBasedGameFailPanel = fail.root;
    }
    if (mode == GameMode::Stages) {
        Panel win = MakePanel("LevelsGameWinPanel", canvas, "result.level_complete", 1160);
        ui->levels_Win_highlightHighScore = ScoreLines(win.card, ui, -270);
        Buttons(win.card, -580,
                {{"NextLevelButton", "green", "result.next_level", "next",
                  [g] {
                      if (g) g->OnPlayNextLevel();
                  }},
                 {"ReplayLevelButton", "cream", "result.replay_level", "restart",
                  [g] {
                      if (g) g->OnRePlayLevel();
                  }},
                 {"MainMenuButton", "cream", "common.main_menu", "home", menu}});
        ui->levelsGameWinPanel = win.root;
        Panel fail = MakePanel("LevelsGameFailPanel", canvas, "result.jar_full", 1000);
        ui->levels_Fail_highlightHighScore = ScoreLines(fail.card, ui, -270);
        Buttons(fail.card, -580,
                {{"ReplayLevelButton", "green", "result.replay_level", "restart",
                  [g] {
                      if (g) g->OnRePlayLevel();
                  }},
                 {"MainMenuButton", "cream", "common.main_menu", "home", menu}});
        ui->levelsGameFailPanel = fail.root;
    }
}
