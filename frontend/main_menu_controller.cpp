// Mode, level and pack choices, and the two sliding panels.
#include "frontend/main_menu_controller.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "ads/game_analytics.h"
#include "frontend/how_to_play_controller.h"
#include "frontend/leaderboard_sheet.h"
#include "platform/base/motion.h"
#include "platform/base/time.h"
#include "platform/base/trace.h"
#include "platform/graphics/sprite_renderer.h"
#include "platform/scene/input.h"
#include "platform/scene/scene.h"
#include "platform/scene/screen.h"
#include "platform/scene/tween.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/text.h"
#include "prefs_sound/saved_prefs.h"
#include "rules/game_controller.h"
#include "rules/game_mode.h"

namespace {
constexpr float kSlideSeconds = 0.5f;
constexpr float kShownAlpha = 0.5f;  // the backdrop while a panel is out
// Canvas units a sheet's ribbon and heading reach above its card.
constexpr float kBelowRibbon = 300;

// The whole text must be a number that fits an int, otherwise the result is 0: "12" gives 12,
// while "12a", an empty text and an overflowing number give 0. A minus sign does parse, so the
// caller still has to reject values below 1.
int ParseLevel(const std::string& text) {
    int n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    return (ec == std::errc() && end == text.data() + text.size()) ? n : 0;
}

void SetInteractable(const Ref<Image>& bg, bool on) {
    if (!bg) return;
    if (auto* button = bg->GetComponent<Button>()) button->interactable = on;
}

// The backdrop's alpha, tweened with the tweening facility's default easing.
// The backdrop's picture fades over the dark behind it; the title candy, a world object in
// front of the backdrop, darkens with it, so that it never shows undimmed beside a sheet.
void FadeTo(const Ref<Image>& bg, const Ref<SpriteRenderer>& candy, float alpha,
            std::function<void()> done) {
    if (!bg) return;
    TweenRef fade = Tween::Value(bg.get(), bg->color.a, alpha, kSlideSeconds, [bg, candy](float a) {
        if (bg) bg->color.a = a;
        if (candy) candy->color = Color(a, a, a, 1);
    });
    if (done) fade.OnComplete(std::move(done));
}
}  // namespace

int MainMenuController::MaxUnlockLevels() {
    return SavedPrefs::MaxUnlockLevels();
}
void MainMenuController::SetMaxUnlockLevels(int levels) {
    SavedPrefs::SetMaxUnlockLevels(levels);
}

void MainMenuController::MeasureAndHide(RectTransform* panel) {
    if (!panel) return;
    panel->ComputePlacement();  // a layout query takes in a moved local position
    const Vector2 p = panel->anchoredPosition;
    UpperPos = {p.x, p.y, 0};
    // Three screen heights below, and never less than a canvas and a ribbon below: where a
    // canvas unit is smaller than a pixel (a small landscape window) three screens of
    // pixels left the hidden sheet's ribbon showing at the bottom.
    const Canvas* canvas = panel->canvas();
    const float below =
        std::max(3.0f * Screen::height, canvas ? canvas->size().y + kBelowRibbon : 0.0f);
    panel->SetAnchoredPosition(p - Vector2{0, below});
    LowerPos = {panel->anchoredPosition.x, panel->anchoredPosition.y, 0};
    panel->gameObject()->SetActive(true);
}

void MainMenuController::Start() {
    Time::timeScale = 1;
    MeasureAndHide(LevelsPanel.get());
    if (LevelsContainer) {
        for (int i = 0; i < LevelsContainer->childCount(); ++i) {
            GameObject* child = LevelsContainer->GetChild(i);
            if (auto* label = child->GetComponentInChildren<Text>(true))
                label->text = std::to_string(i + 1);
            if (i < MaxUnlockLevels()) {
                if (auto* button = child->GetComponent<Button>()) button->interactable = true;
            }
        }
    }
    MeasureAndHide(BoardPanel.get());
    MeasureAndHide(CandiesPanel.get());
}

void MainMenuController::Update() {
    if (Input::GetKeyDown(KeyCode::UpArrow)) ShowAllLevels();
    if (Input::GetKeyDown(KeyCode::DownArrow)) HideAllLevels();
}

void MainMenuController::SlideIn(RectTransform* panel, const char* name) {
    if (!panel) return;
    if (Motion::Reduced())
        panel->gameObject()->transform.localPosition = UpperPos;  // no slide: it is there
    else
        Tween::MoveLocal(panel->gameObject(), UpperPos, kSlideSeconds).SetEase(Ease::Linear);
    FadeTo(BG, titleCandy, kShownAlpha, [bg = BG] { SetInteractable(bg, true); });
    Trace::Emit("menu", {{"panel", name}, {"shown", true}});
}

void MainMenuController::SlideOut(RectTransform* panel, const char* name) {
    if (!panel) return;
    FadeTo(BG, titleCandy, 1, nullptr);
    if (Motion::Reduced())
        panel->gameObject()->transform.localPosition = LowerPos;
    else
        Tween::MoveLocal(panel->gameObject(), LowerPos, kSlideSeconds).SetEase(Ease::InOutBack);
    SetInteractable(BG, false);
    Trace::Emit("menu", {{"panel", name}, {"shown", false}});
}

void MainMenuController::ShowAllLevels() {
    SlideIn(LevelsPanel.get(), "levels");
}
void MainMenuController::HideAllLevels() {
    SlideOut(LevelsPanel.get(), "levels");
}
void MainMenuController::ShowAllCandies() {
    MarkPack(candiesIndex != -1 ? candiesIndex : SavedPrefs::CandiesPack());
    SlideIn(CandiesPanel.get(), "candies");
}

void MainMenuController::MarkPack(int pack) {
    if (!CandiesContainer) return;
    for (int i = 0; i < CandiesContainer->childCount(); ++i) {
        if (auto* image = CandiesContainer->GetChild(i)->GetComponent<Image>())
            image->color = i + 1 == pack ? kPickedTint : Color::White();
    }
}
void MainMenuController::HideAllCandies() {
    SlideOut(CandiesPanel.get(), "candies");
}

void MainMenuController::ShowBoard() {
    if (!BoardPanel) return;
    if (auto* sheet = BoardPanel->GetComponent<LeaderboardSheet>()) sheet->Refresh();
    SlideIn(BoardPanel.get(), "leaderboard");
}
void MainMenuController::HideBoard() {
    SlideOut(BoardPanel.get(), "leaderboard");
}

void MainMenuController::HideOpenPanel() {
    // A panel keeps no shown flag: one that is not down at LowerPos is out (or on its way).
    const auto out = [this](const Ref<RectTransform>& panel) {
        return panel && panel->gameObject()->transform.localPosition.y > LowerPos.y + 1;
    };
    if (out(LevelsPanel)) HideAllLevels();
    if (out(CandiesPanel)) HideAllCandies();
    if (out(BoardPanel)) HideBoard();
}

void MainMenuController::OnFreeMode() {
    HowToPlayController::OfferBeforeNextGame();
    SceneManager::LoadScene(SceneName::FreeMode);
}
void MainMenuController::OnTimeBased() {
    HowToPlayController::OfferBeforeNextGame();
    SceneManager::LoadScene(SceneName::TimeBased);
}

void MainMenuController::OnLevels() {
    GameObject* pressed = EventSystem::currentSelectedGameObject();
    Text* label = pressed ? pressed->GetComponentInChildren<Text>(true) : nullptr;
    const int level = label ? ParseLevel(label->text) : 0;
    if (level < 1) return;  // a layout fault: a button without the number start-up wrote
    GameController::LevelNumber = level;
    GameController::RequiredScore = GameController::RequiredScoreFor(level);
    HowToPlayController::OfferBeforeNextGame();
    SceneManager::LoadScene(SceneName::Levels);
}

void MainMenuController::OnCandies() {
    GameObject* pressed = EventSystem::currentSelectedGameObject();
    if (!pressed || !pressed->parent()) return;
    GameObject* row = pressed->parent();
    for (int i = 0; i < row->childCount(); ++i) {
        if (auto* image = row->GetChild(i)->GetComponent<Image>()) image->color = Color::White();
    }
    if (auto* image = pressed->GetComponent<Image>()) image->color = kPickedTint;
    candiesIndex = pressed->GetSiblingIndex() + 1;
    GameAnalytics::PackChosen(candiesIndex);
    SavedPrefs::SetCandiesPack(candiesIndex);
    Trace::Emit("packPicked", {{"pack", candiesIndex}});
}
