/*
 * Reads the board named by the chosen tab and lays the answer out in a fixed set of row objects. A
 * change of tab or level ends in Refresh, which hides the old rows, shows the loading line and
 * sends a numbered request. The callback passes an answer to Fill only while its number is the
 * latest, and Fill shows the offline line, the empty line or the rows, each written by Place.
 * Since ShowTab and StepLevel both raise that number through Refresh, the tab and level Fill reads
 * are still those of the request.
 */
#include "frontend/leaderboard_sheet.h"

#include <algorithm>

#include "localization/localized_text.h"
#include "platform/base/calendar.h"
#include "platform/base/pref_store.h"
#include "platform/base/trace.h"
#include "platform/ui/rect_transform.h"
#include "prefs_sound/saved_prefs.h"

namespace {
// Rows run downwards from the first: y is 0, then -74, then -148.
constexpr float kFirstRowY = 0, kRowStep = 74;

const char* TabName(LeaderboardSheet::Tab tab) {
    switch (tab) {
        case LeaderboardSheet::Tab::Free:
            return "free";
        case LeaderboardSheet::Tab::Time:
            return "time";
        case LeaderboardSheet::Tab::Level:
            return "level";
        case LeaderboardSheet::Tab::Daily:
            return "daily";
    }
    return "free";
}

// Moves an object vertically and keeps its x; a null object or one without a RectTransform is
// skipped.
void SetY(GameObject* o, float y) {
    if (auto* rect = o ? o->GetComponent<RectTransform>() : nullptr)
        rect->SetAnchoredPosition({rect->anchoredPosition.x, y});
}
}  // namespace

// Only the level tab sends a level and only the daily tab a date. The daily board has the same
// mode as free play, so the date alone tells the two apart.
LeaderboardBoard LeaderboardSheet::Board() const {
    switch (tab_) {
        case Tab::Free:
            return {"FreeStyle", 0, ""};
        case Tab::Time:
            return {"TimeChallenge", 0, ""};
        case Tab::Level:
            return {"Stages", level_, ""};
        case Tab::Daily:
            // The day the daily game counts its try on (--today moves it), so the tab
            // reads the board that game was sent to.
            return {"FreeStyle", 0, Calendar::Today()};
    }
    return {};
}

void LeaderboardSheet::ShowTab(Tab tab) {
    tab_ = tab;
    Refresh();
}

void LeaderboardSheet::StepLevel(int by) {
    // Stays within 1 to 24. A step past either end keeps the level but still asks for its board
    // again.
    level_ = std::clamp(level_ + by, 1, kLevels);
    Refresh();
}

void LeaderboardSheet::ShowStatus(const std::string& key, bool retry) {
    if (status) {
        // An empty key hides the line and leaves its last text in place.
        status->gameObject()->SetActive(!key.empty());
        if (auto* localized = status->GetComponent<LocalizedText>(); localized && !key.empty())
            localized->SetKey(key);
    }
    if (retryButton) retryButton->SetActive(retry);
}

void LeaderboardSheet::Refresh() {
    for (size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i])
            tabs[i]->color =
                static_cast<int>(i) == static_cast<int>(tab_) ? kOwnRowTint : Color::White();
    if (levelPicker) levelPicker->SetActive(tab_ == Tab::Level);
    if (levelNumber) levelNumber->text = std::to_string(level_);
    const LeaderboardBoard board = Board();
    if (dateLabel) {
        dateLabel->gameObject()->SetActive(tab_ == Tab::Daily);
        dateLabel->text = board.daily;
    }
    // Hidden before asking, so the last board's rows do not stay under the loading line. Place
    // turns on again the ones it fills.
    for (Row& row : rows)
        if (row.object) row.object->SetActive(false);
    if (gap) gap->SetActive(false);
    ShowStatus("board.loading", false);
    // Raised before the client is looked up, so even a refresh that finds no client makes earlier
    // requests stale. If request 5 answers after request 6 was sent, 5 no longer equals asked_ and
    // is dropped.
    const int asked = ++asked_;
    Trace::Emit("leaderboardSheet", {{"state", "loading"},
                                     {"tab", TabName(tab_)},
                                     {"mode", board.mode},
                                     {"level", board.level},
                                     {"daily", board.daily}});
    Leaderboard* client = Leaderboard::Current();
    // No retry button here, unlike after a failed read in Fill.
    if (!client) return ShowStatus("board.offline", false);
    const std::string player = PlayerPrefs::GetString(PrefKey::LeaderboardPlayer);
    client->ReadBoard(
        board, player, kTopRows, kAroundRows,
        [self = Ref<LeaderboardSheet>(this), asked](const LeaderboardListing& answer) {
            // A sheet gone with its scene, or an answer another request
            // has overtaken, is let go.
            if (self && self->asked_ == asked) self->Fill(answer);
        });
}

void LeaderboardSheet::Place(Row& row, const LeaderboardRow& from, float y, bool own) {
    if (!row.object) return;
    row.object->SetActive(true);
    SetY(row.object.get(), y);
    // Set for other players' rows too, because the row objects are reused and one may still carry
    // the tint from the last board.
    if (row.face) row.face->color = own ? kOwnRowTint : Color::White();
    if (row.rank) row.rank->text = std::to_string(from.rank);
    if (row.name) row.name->text = from.name;
    if (row.score) row.score->text = std::to_string(from.score);
}

void LeaderboardSheet::Fill(const LeaderboardListing& board) {
    const LeaderboardBoard key = Board();
    const std::string player = PlayerPrefs::GetString(PrefKey::LeaderboardPlayer);
    nlohmann::json fields = {
        {"tab", TabName(tab_)}, {"mode", key.mode}, {"level", key.level}, {"daily", key.daily}};
    // Tested before the empty case, so a failed read is not shown as a board with nobody on it.
    if (!board.reached) {
        ShowStatus("board.offline", true);
        fields["state"] = "offline";
        fields["reason"] = board.error;
        Trace::Emit("leaderboardSheet", fields);
        return;
    }
    if (board.top.empty()) {
        ShowStatus("board.empty", false);
        fields["state"] = "empty";
        Trace::Emit("leaderboardSheet", fields);
        return;
    }
    ShowStatus("", false);
    // The top rows, then (apart from them, after a gap) the player's and its neighbours';
    // a row already among the top ones is not shown twice.
    const auto inTop = [&](const LeaderboardRow& r) {
        // Compared by player and not by rank, so a shared rank does not hide anyone.
        return std::any_of(board.top.begin(), board.top.end(),
                           [&](const LeaderboardRow& t) { return t.player == r.player; });
    };
    // Points into board.around, so the list must not outlive this call.
    std::vector<const LeaderboardRow*> below;
    for (const LeaderboardRow& r : board.around)
        if (!inTop(r)) below.push_back(&r);
    size_t slot = 0;
    float y = kFirstRowY;
    int mine = 0;
    const auto show = [&](const LeaderboardRow& r) {
        // Entries beyond the row objects are left out. With 8 top rows and a player ranked 20th,
        // the top fills y 0 to -518, the gap sits at -592 and ranks 18 to 22 run from -666 to
        // -962: 13 rows in all.
        if (slot >= rows.size()) return;
        // Without a saved player no row is marked, not even one whose player is empty too.
        const bool own = !player.empty() && r.player == player;
        if (own) mine = r.rank;
        Place(rows[slot++], r, y, own);
        y -= kRowStep;
    };
    for (const LeaderboardRow& r : board.top) show(r);
    // The gap takes a step of height but no row slot. Without a gap object the rows follow on
    // directly.
    if (!below.empty() && gap) {
        gap->SetActive(true);
        SetY(gap.get(), y);
        y -= kRowStep;
    }
    for (const LeaderboardRow* r : below) show(*r);
    fields["state"] = "shown";
    // Counts the row slots used, not the gap.
    fields["rows"] = slot;
    fields["mine"] = mine;  // the player's place, 0 when not on this board
    Trace::Emit("leaderboardSheet", fields);
}
