// The full-screen content of a house ad: over everything, a short animated showcase of the
// game's candies (a ring of every tier turning, and in the middle a chain of merges), a
// countdown with a progress bar until the reward is earned, and a close button. Closing
// before the end earns nothing. It plays in real time, so a paused game does not stop it.
//
// The pictures and the title and headline keys come from the creative served with it
// (resources/ads/showcase.json); a creative that cannot be read leaves a plain card.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/services/ad_network.h"

class Image;
class RectTransform;
class Text;

struct HouseAdShow {
    double videoSeconds = 6;
    bool testAd = false;             // the network's test unit: marked as a test ad
    std::function<void()> onEarned;  // game thread, once, when the countdown ends
    std::function<void()> onClosed;  // game thread, once, when the content goes away
};

class HouseAdPlayer : public Component {
  public:
    // The root object's name; its children "Shade/CloseButton" etc. are what scripts tap.
    static constexpr const char* kObjectName = "HouseAdCanvas";

    // Builds the content as a root object that survives scene changes and starts playing.
    static HouseAdPlayer* Present(HouseAdShow show);

    // The game's way of showing the content's labels in the player's language: called with
    // each label's object and its language key. Without it the labels show English.
    static inline std::function<void(GameObject* label, const std::string& key)> localizeLabel;

    // The close button (and the Escape key): ends the content, earned or not.
    void Close();

    int secondsLeft() const;

    void Update() override;
    // Content taken away by anything else (the run ending) counts as closed.
    void OnDestroy() override;

  private:
    void Build();
    void Animate();

    HouseAdShow show_;
    double elapsed_ = 0;
    bool earned_ = false, closed_ = false;
    struct Showcase;
    std::shared_ptr<Showcase> showcase_;
};
