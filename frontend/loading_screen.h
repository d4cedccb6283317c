// The first scene's component: loads the next scene in the background while a bar and a
// percentage follow the preparation, then makes sure the player has a name: a saved one
// goes straight on, a new player is asked first (see PlayerNameStep).
#pragma once

#include <memory>

#include "frontend/player_name_step.h"
#include "platform/scene/scene.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

class LoadingScreen : public PlayerNameStep {
  public:
    Ref<Slider> loadingSlider;  // 0 … 1
    Ref<Text> loadingProgess;   // "45%"

    void Start() override;

  private:
    // Follows the held background load until it reaches 0.9, then asks for the name.
    Routine LoadAsyncOperation();
    void ShowPlayerNamePanel();
    // Releases the held load when it is the scene asked for, so the prepared scene is the
    // one that opens; otherwise switches by name.
    void ProceedToNextScene() override;

    std::shared_ptr<AsyncOperation> load_;
};
