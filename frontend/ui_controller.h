// The HUD of a play scene: score labels, result panels with their new-record marks,
// the power-up information panel, the rate-us panel and the player's profile, on top of
// the settings panel that every play scene has.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "frontend/settings_panel_controller.h"
#include "platform/graphics/sprite.h"
#include "platform/scene/game_object.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

class PowerUpController;

class UIController : public SettingsPanelController {
  public:
    std::vector<Ref<Text>> scoreText;
    std::vector<Ref<Text>> highScoreText;
    Ref<GameObject> gameFailPanel;
    Ref<Text> gameFailTitle;  // "Jar full!", or "Out of candies!" when the stock ran out
    Ref<Text> timeFailHint;   // the time-out's line, one for a score of 0
    Ref<GameObject> timeBasedGameWinPanel;
    Ref<GameObject> timeBasedGameFailPanel;
    Ref<GameObject> levelsGameWinPanel;
    Ref<GameObject> levelsGameFailPanel;
    Ref<GameObject> highlightHighScore;
    Ref<GameObject> levels_Fail_highlightHighScore;
    Ref<GameObject> levels_Win_highlightHighScore;
    Ref<Text> playerName;
    Ref<Image> profilePhoto;
    std::vector<std::shared_ptr<Sprite>> profilePhotos;
    Ref<GameObject> PowerUpPanel;
    Ref<Text> powerupName;
    Ref<Text> powerupDetail;
    // Language keys of power-up 1, 2, 3's name and description; the two labels carry a
    // LocalizedText that shows them.
    std::vector<std::string> powerupNames;
    std::vector<std::string> powerupDetails;
    Ref<GameObject> ratePanel;
    Ref<PowerUpController> powerUpController;

    void UpdateScoreText(int score, int highScore);
    void ShowGameFailPanel(int score, int highScore);
    void ShowOutOfCandiesPanel(int score, int highScore);  // the same card, its own title
    void ShowTimeBasedGameFailPanel(int score = 0);
    void ShowTimeBasedGameWinPanel();
    void ShowLevelsGameFailPanel(int score, int highScore);
    void ShowLevelsGameWinPanel(int score, int highScore);

    void ShowPowerUpPanel(int index);
    void UsePowerUp();
    void ShowRatePanel();
    void OnUserRated();
    void HideRatePanel();
    void OnRestart();
    void SetProfile();

    int currentPowerUp() const { return currentPowerUp_; }

    // The settings panel's start-up (vibration, volumes, language), then the profile.
    void Start() override;

  protected:
    // The language manager refreshes this panel itself, through the game controller.
    bool FollowsLanguageChanges() const override { return false; }

  private:
    int scoreSaid_ = 0;
    double scoreSaidAt_ = -1e9;
    void ShowWithMark(GameObject* panel, GameObject* mark, int score, int highScore);
    int currentPowerUp_ = 0;
};
