// What the daily game shows: its chip under the free game's top bar (the date, and whether
// this game is the day's counted try or practice) and its own result card (the score, the
// daily best, the days in a row, the share line to copy, practice again). The game
// controller decides; this only displays, and copies the share line.
#pragma once

#include <string>

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/ui/text.h"
#include "rules/daily_game.h"

class DailyBoard : public Component {
  public:
    static inline Ref<DailyBoard> Instance;

    // The chip under the top bar.
    Ref<GameObject> chip;
    Ref<Text> chipCaption;  // "Daily candy" or "Practice" (through its key)
    Ref<Text> chipDate;
    // The result card.
    Ref<GameObject> panel;
    Ref<Text> dateText, scoreText, bestText, streakText;
    Ref<Text> status;            // counted, practice or watched (through its key)
    Ref<Text> shareLabel;        // the share button's caption: "Copy share line", then "Copied!"
    Ref<GameObject> linkButton;  // the browser's "Copy link" (where the page can make one)

    // How this game is played: "counted", "practice" or "watched" (a recording).
    void ShowChip(const std::string& date, const std::string& kind);
    void ShowResult(const std::string& date, int score, const DailyRecord& record,
                    const std::string& kind, const std::string& today);
    // The share line to the clipboard, and the button says it is there.
    void CopyShareLine();
    // In the browser: the page's address that plays this game back, to the clipboard.
    void CopyLink();

    const std::string& ShareText() const { return share_; }

    void Awake() override;

  private:
    std::string date_, share_;
};
