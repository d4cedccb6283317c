// The loading bar and the name step after it.
#include "frontend/loading_screen.h"

#include <algorithm>
#include <string>

#include "platform/base/pref_store.h"
#include "platform/base/trace.h"
#include "platform/scene/application.h"
#include "prefs_sound/saved_prefs.h"

namespace {
// A held load stops here until it is released.
constexpr float kHeldProgress = 0.9f;
}  // namespace

void LoadingScreen::Start() {
    StartCoroutine(LoadAsyncOperation());
    ListenToSubmit();
}

Routine LoadingScreen::LoadAsyncOperation() {
    // The first frame only shows the screen, as soon as it can; the loading (building the
    // next scene, the workers' pictures and sounds) starts in the next one.
    // One bar from the start: the host's share (the page's download in the browser), then
    // the preparation's; it never goes back. The first frame shows the host's share.
    const float before = std::clamp(Application::loadedBeforeStart, 0.0f, 1.0f);
    float shown = -1;
    auto show = [&](float value) {
        if (loadingSlider) loadingSlider->SetValue(value);
        if (loadingProgess)
            loadingProgess->text = std::to_string(static_cast<int>(value * 100)) + "%";
        if (value != shown) {
            shown = value;
            Trace::Emit("loading", {{"progress", value}});
        }
    };
    if (before > 0) show(before);
    co_await NextFrame();
    load_ = SceneManager::LoadSceneAsync(nextSceneName);
    load_->allowSceneActivation = false;
    for (;;) {
        if (load_->isDone) co_return;
        const float own = std::clamp(load_->progress / kHeldProgress, 0.0f, 1.0f);
        show(std::max(shown, before + (1 - before) * own));
        if (load_->progress >= kHeldProgress) {
            ShowPlayerNamePanel();
            co_return;
        }
        co_await NextFrame();
    }
}

void LoadingScreen::ShowPlayerNamePanel() {
    if (PlayerPrefs::HasKey(PrefKey::PlayerName)) {
        ProceedToNextScene();
        return;
    }
    // The bar has done its work: neither its knob nor "100%" peeks out under the card.
    if (loadingSlider) loadingSlider->gameObject()->SetActive(false);
    if (loadingProgess) loadingProgess->gameObject()->SetActive(false);
    AskForName();
}

void LoadingScreen::ProceedToNextScene() {
    if (load_ && !load_->isDone && SceneManager::HasScene(nextSceneName)) {
        load_->allowSceneActivation = true;
        return;
    }
    PlayerNameStep::ProceedToNextScene();
}
