// The statistics panel of the main menu: for each mode the games played, won and its best
// with a button that watches the best game kept in replays/ (it cannot be pressed while
// none is kept), and for all games the biggest candy, the merges, the time played and the
// daily game's streak.
// Its numbers are read from the saves (rules/player_stats.h) each time it opens.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/sprite.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "rules/game_mode.h"

class StatsPanelController : public Component {
  public:
    // One row of the panel per mode, in GameMode order; the layout fills them.
    struct ModeRow {
        Ref<Text> games;
        Ref<Text> wins;  // null for the free mode, which has no wins
        Ref<Text> best;
        Ref<Button> watch;  // plays the mode's best kept game
    };
    Ref<GameObject> panel;  // hidden until opened
    ModeRow rows[3];
    Ref<Text> merges;
    Ref<Text> timePlayed;
    Ref<Text> dailyStreak;
    Ref<Text> biggestValue;  // the number under the picture
    Ref<Image> biggestCandy;
    Color dashInk = Color::Black();  // the dash where no candy is made yet (the card's ink)
    std::vector<std::shared_ptr<Sprite>> candies;  // the classic pack, 2 to 1024

    void Open();
    void Close();
    bool IsOpen() const;
    // Fills every label from the saves (Open does it).
    void Refresh();
    // Plays the best kept game of that mode.
    void WatchBest(GameMode mode);

    // "2 h 05 min", "45 min": the units in the current language (the "stats.time_*" keys).
    static std::string TimeText(int seconds);
};
