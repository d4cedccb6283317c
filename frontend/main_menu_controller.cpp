// Mode, level and pack choices.
#include "frontend/main_menu_controller.h"

#include <charconv>
#include <string>

#include "platform/scene.h"
#include "platform/time.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "prefs_sound/saved_prefs.h"
#include "rules/game_controller.h"
#include "rules/game_mode.h"

namespace {
constexpr Color kChosenPack = Color::FromHex(0x9EE07A);

int ParseLevel(const std::string& text) {
    int n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    return (ec == std::errc() && end == text.data() + text.size()) ? n : 0;
}
}  // namespace

int MainMenuController::MaxUnlockLevels() { return SavedPrefs::MaxUnlockLevels(); }
void MainMenuController::SetMaxUnlockLevels(int levels) { SavedPrefs::SetMaxUnlockLevels(levels); }

void MainMenuController::Start() {
    Time::timeScale = 1;
    if (!levelButtons) return;
    const int unlocked = MaxUnlockLevels();
    for (int i = 0; i < levelButtons->childCount(); ++i) {
        GameObject* b = levelButtons->GetChild(i);
        if (auto* button = b->GetComponent<Button>()) button->interactable = i < unlocked;
        if (auto* label = b->GetComponentInChildren<Text>()) label->text = std::to_string(i + 1);
    }
}

void MainMenuController::OnFreeMode() { SceneManager::LoadScene(SceneName::FreeMode); }
void MainMenuController::OnTimeBased() { SceneManager::LoadScene(SceneName::TimeBased); }

void MainMenuController::OnLevels() {
    GameObject* pressed = EventSystem::currentSelectedGameObject();
    Text* label = pressed ? pressed->GetComponentInChildren<Text>() : nullptr;
    const int level = label ? ParseLevel(label->text) : 0;
    if (level < 1) return;
    GameController::LevelNumber = level;
    GameController::RequiredScore = GameController::RequiredScoreFor(level);
    SceneManager::LoadScene(SceneName::Levels);
}

void MainMenuController::OnCandies() {
    GameObject* pressed = EventSystem::currentSelectedGameObject();
    if (!pressed || !pressed->parent()) return;
    GameObject* row = pressed->parent();
    for (int i = 0; i < row->childCount(); ++i) {
        if (auto* image = row->GetChild(i)->GetComponent<Image>()) image->color = Color::White();
    }
    if (auto* image = pressed->GetComponent<Image>()) image->color = kChosenPack;
    candiesIndex = pressed->GetSiblingIndex() + 1;
}
