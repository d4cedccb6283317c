// The dropper: holds the next candy above the container, follows the pointer, lets the
// candy fall when the pointer is lifted and prepares the next one a second later. In the
// free style it draws from a stock of the three droppable candies that merges refill.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "rules/game_mode.h"

class CandiesPackController;

class EmitterController : public Component {
  public:
    GameMode gameMode = GameMode::FreeStyle;
    std::vector<Ref<GameObject>> Prefab;  // the candy templates 2, 4, 8 in slots 0, 1, 2
    Ref<GameObject> CurrentCircle;        // the held candy
    Ref<GameObject> Line;                 // the drop guide
    Ref<GameObject> AllActiveCircles;
    Ref<GameObject> mainContainer;      // its horizontal scale is the container's width
    Ref<GameObject> gamefailThreshold;  // its world height is the overflow line
    std::vector<std::int32_t> AvailablesCount{0, 0, 0};
    std::vector<Ref<Text>> AvailablesCountText;
    Ref<CandiesPackController> candiesPackController;
    // The next candy, shown beside the dropper while the setting is on.
    Ref<GameObject> previewCard;
    Ref<Image> previewImage;

    static inline Ref<EmitterController> Instance;
    // The tint of a stock slot's candy while the slot is empty.
    static constexpr Color kEmptySlotTint = Color(0.96f, 0.97f, 1.0f, 0.32f);

    // Prepares the next candy (in the free style from the stock; an empty stock ends the game).
    void GetObject();
    void AddDropableCandy(int index);
    void AddDropableCandiesEach();
    void UpdateText();

    // Keys and controller: the held candy moves by a step (a 24th of the jar's width, in
    // the direction's sign) and drops where it is. Nothing while no candy is held.
    void NudgeHeld(int direction);
    void DropHeld();
    bool HoldsCandy() const { return static_cast<bool>(CurrentCircle); }

    // The preview: the slot of each draw is drawn one candy ahead, and while the setting is
    // on the card shows the candy that draw will give (in the free style the first slot
    // from it that still has stock, as the draw itself goes). Off, the card hides and the
    // draws are the same. Read from the saved setting at start.
    void SetPreview(bool on);
    bool previewOn() const { return previewOn_; }
    // The value the card shows ("" while it shows nothing).
    const std::string& previewValue() const { return previewValue_; }
    // The slot the next draw starts from (-1 before the first draw is made).
    int nextSlot() const { return nextSlot_; }

    void Awake() override { Instance = this; }
    void Start() override;
    void Update() override;

  private:
    void PlaceHeld(float x);
    void RefreshSlotTints();
    void FadeSlot(int slot, bool hasStock);
    void Release();
    void TraceStock() const;
    std::optional<float> keyX_;  // where the keys put the held candy
    // The slot the draw after this one starts from (with the preview on), and what shows.
    int DueSlot() const;
    void ShowPreview();
    bool previewOn_ = false;
    int nextSlot_ = -1;
    std::string previewValue_;
};
