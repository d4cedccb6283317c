// The bar a recording is watched with, in place of the power-ups: pause and go on, the
// speed (1x, 2x, 4x), skip to the end, and leave for the menu; a line shows how far the
// playback has come. Hidden while the player plays.
#pragma once

#include <memory>

#include "platform/graphics/sprite.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

class PlaybackBar : public Component {
  public:
    Ref<GameObject> bar;        // the bar itself, shown while a recording plays
    Ref<GameObject> playerBar;  // what the player plays with, hidden meanwhile
    Ref<GameObject> controls;   // pause, speed and skip: gone once the playback ends
    Ref<Image> pauseIcon;       // pause while it plays, play while it is held
    std::shared_ptr<Sprite> pauseSprite, playSprite;
    Ref<Text> speedLabel;             // "1x", "2x", "4x"
    Ref<RectTransform> progressFill;  // its width follows the playback
    float progressWidth = 0;

    static constexpr int kSkipFramesPerDraw = 600;

    void TogglePause();
    void NextSpeed();  // 1x → 2x → 4x → 1x
    void SkipToEnd();
    void Leave();
    int Speed() const { return speed_; }
    bool Skipping() const { return skipping_; }

    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    void Refresh();
    int speed_ = 1;
    bool skipping_ = false;
    bool ended_ = false;
};
