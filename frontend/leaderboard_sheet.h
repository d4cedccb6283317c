// The menu's leaderboard sheet: a board picked by its tabs (free play, time challenge, a
// level, today's daily game), read from the score server in the background, and shown as
// its top rows and the rows around the player's own, which is marked. Until the answer
// comes it says it is loading; without one, that the server cannot be reached (with a way
// to ask again); for a board with nobody on it, that it is empty. Only made when a
// leaderboard address is set.
#pragma once

#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/services/leaderboard.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

class LeaderboardSheet : public Component {
  public:
    enum class Tab { Free, Time, Level, Daily };
    // The own row's tint (the others are left white): the palette's mint, as a picked pack.
    static constexpr Color kOwnRowTint = Color::FromHex(0x9FE3CF);
    static constexpr int kTopRows = 8;
    static constexpr int kAroundRows = 2;  // each side of the player's own
    static constexpr int kLevels = 24;

    struct Row {
        Ref<GameObject> object;
        Ref<Image> face;
        Ref<Text> rank, name, score;
    };
    std::vector<Ref<Image>> tabs;  // in Tab's order
    Ref<GameObject> levelPicker;   // shown on the level tab
    Ref<Text> levelNumber;
    Ref<Text> dateLabel;  // shown on the daily tab
    Ref<Text> status;     // loading, offline, empty
    Ref<GameObject> retryButton;
    Ref<GameObject> gap;    // between the top rows and the player's, when they are apart
    std::vector<Row> rows;  // kTopRows + 2 * kAroundRows + 1 of them, top to bottom

    // Asks for the board of the tab shown (the sheet slid in, a tab, a level, again).
    void Refresh();
    void ShowTab(Tab tab);
    void StepLevel(int by);

    Tab tab() const { return tab_; }
    int level() const { return level_; }
    // The board the tabs name: today's daily game is the free game's of the run's UTC
    // date (Calendar::Today, which --today and the page's today= set).
    LeaderboardBoard Board() const;

  private:
    void ShowStatus(const std::string& key, bool retry);
    void Fill(const LeaderboardListing& board);
    void Place(Row& row, const LeaderboardRow& from, float y, bool own);

    Tab tab_ = Tab::Free;
    int level_ = 1;
    int asked_ = 0;  // the answer of the latest request is the one shown
};
