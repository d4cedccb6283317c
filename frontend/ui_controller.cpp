// What the HUD shows; the game controller decides, this only displays.
#include "frontend/ui_controller.h"

#include "frontend/profile_badge.h"
#include "localization/localization_manager.h"
#include "localization/localized_text.h"
#include "platform/base/time.h"
#include "platform/scene/application.h"
#include "platform/ui/accessible_mirror.h"
#include "prefs_sound/saved_prefs.h"
#include "prefs_sound/sfx_controller.h"
#include "rules/game_controller.h"
#include "rules/power_up_controller.h"

namespace {
void Click() {
    if (SFXController::Instance) SFXController::Instance->PlayClick();
}
void SetActive(const Ref<GameObject>& o, bool on) {
    if (o) o->SetActive(on);
}
// The label shows the text of key, and follows later language changes.
void ShowKey(const Ref<Text>& label, const std::string& key) {
    // Callers pass labels unchecked, since a scene may leave any of them unset.
    if (!label) return;
    // A label without a LocalizedText keeps this raw key as its text; with one, SetKey takes over
    // the wording.
    label->text = key;
    if (auto* localized = label->GetComponent<LocalizedText>()) localized->SetKey(key);
}
}  // namespace

void UIController::Start() {
    // This override replaces the inherited start-up, so it has to call it by hand; without the
    // call vibration, volumes and language would not be set up.
    SettingsPanelController::Start();
    SetProfile();
}

void UIController::UpdateScoreText(int score, int highScore) {
    for (auto& label : scoreText) {
        if (label) label->text = std::to_string(score);
    }
    // A screen reader hears the score in a calm rhythm: at most every few seconds.
    constexpr double kScoreEvery = 5;
    // Only a call to this method can speak, and it speaks the score of that moment. With 10 said
    // at second 100, a 20 at second 103 stays silent, and a 40 at second 106 is read out without
    // the 20. The starting values keep an opening score of 0 silent and let the first other score
    // through at once.
    if (score != scoreSaid_ && Time::unscaledTime - scoreSaidAt_ >= kScoreEvery) {
        scoreSaid_ = score;
        scoreSaidAt_ = Time::unscaledTime;
        const std::string word = LocalizationManager::instance
                                     ? LocalizationManager::instance->GetLocalizedValue("hud.score")
                                     : "SCORE";
        AccessibleMirror::Announce(word + " " + std::to_string(score));
    }
    for (auto& label : highScoreText) {
        if (label) label->text = std::to_string(highScore);
    }
}

// Shared ending of the result panels that carry a new-record mark. Reaching the high score counts
// as a record: 300 against 300 shows the mark, 299 against 300 hides it.
void UIController::ShowWithMark(GameObject* panel, GameObject* mark, int score, int highScore) {
    if (panel) panel->SetActive(true);
    if (score < highScore) {
        if (mark) mark->SetActive(false);
    } else {
        if (mark) mark->SetActive(true);
        for (auto& label : scoreText) {
            // The whole object is switched off, not just its text, because a StandIn decides by
            // activeSelf. Nothing in this class switches the labels on again.
            if (label) label->gameObject()->SetActive(false);
        }
    }
    // Comes last, when the panel is active and its mark is settled.
    if (panel) AccessibleMirror::AnnouncePanel(panel);
}

// Shares its card with ShowOutOfCandiesPanel, so each of the two sets the title every time and
// neither inherits the other's.
void UIController::ShowGameFailPanel(int score, int highScore) {
    ShowKey(gameFailTitle, "result.jar_full");
    ShowWithMark(gameFailPanel.get(), highlightHighScore.get(), score, highScore);
}

void UIController::ShowOutOfCandiesPanel(int score, int highScore) {
    ShowKey(gameFailTitle, "result.out_of_candies");
    ShowWithMark(gameFailPanel.get(), highlightHighScore.get(), score, highScore);
}

void UIController::ShowLevelsGameFailPanel(int score, int highScore) {
    ShowWithMark(levelsGameFailPanel.get(), levels_Fail_highlightHighScore.get(), score, highScore);
}

void UIController::ShowLevelsGameWinPanel(int score, int highScore) {
    ShowWithMark(levelsGameWinPanel.get(), levels_Win_highlightHighScore.get(), score, highScore);
}

void UIController::ShowTimeBasedGameFailPanel(int score) {
    // "So close!" only when something was scored.
    ShowKey(timeFailHint, score > 0 ? "result.time_fail_hint" : "result.time_fail_empty");
    SetActive(timeBasedGameFailPanel, true);
    if (timeBasedGameFailPanel) AccessibleMirror::AnnouncePanel(timeBasedGameFailPanel.get());
}
void UIController::ShowTimeBasedGameWinPanel() {
    SetActive(timeBasedGameWinPanel, true);
    if (timeBasedGameWinPanel) AccessibleMirror::AnnouncePanel(timeBasedGameWinPanel.get());
}

void UIController::ShowPowerUpPanel(int index) {
    const size_t i = static_cast<size_t>(index - 1);
    // The index counts from 1 and both lists need an entry for it. For 0 the subtraction wraps to
    // a huge i, which the first test turns away; a rejected index leaves the panel and the
    // remembered power-up unchanged.
    if (index < 1 || i >= powerupNames.size() || i >= powerupDetails.size()) return;
    ShowKey(powerupName, powerupNames[i]);
    ShowKey(powerupDetail, powerupDetails[i]);
    // UsePowerUp takes its choice from here, so this must match the texts just shown.
    currentPowerUp_ = index;
    SetActive(PowerUpPanel, true);
    Click();
}

void UIController::UsePowerUp() {
    if (PowerUpController* stock = powerUpController.get()) {
        switch (currentPowerUp_) {
            case 3:
                stock->UsePowerUp3();
                break;
            case 2:
                stock->UsePowerUp2();
                break;
            case 1:
                stock->UsePowerUp1();
                break;
            // Reached with 0, before any power-up was shown, or with an index above 3; the panel
            // still closes below.
            default:
                break;
        }
    }
    SetActive(PowerUpPanel, false);
    Click();
}

void UIController::ShowRatePanel() {
    Click();
    SetActive(ratePanel, true);
}

void UIController::OnUserRated() {
    // The press itself is recorded as a rating, before the store page opens.
    PlayerPrefs::SetString(PrefKey::UserRated, "TRUE");
    Click();
    Application::OpenURL(Application::StoreDetailsURL());
    SetActive(ratePanel, false);
}

void UIController::HideRatePanel() {
    if (SFXController::Instance) SFXController::Instance->PlayClickBack();
    SetActive(ratePanel, false);
}

void UIController::OnRestart() {
    if (GameController::Instance) GameController::Instance->OnRestart();
}

void UIController::SetProfile() {
    ShowProfile(playerName, profilePhoto, profilePhotos);
}
