/*
 * Lays out the leaderboard card and wires it to the LeaderboardSheet it adds there. The parts that
 * change with the board are stored in the sheet's fields, and the tabs, level arrows and retry
 * button call back into it through a Ref they test first. Rows are built once as a hidden pool,
 * all at the same spot, so nothing here fills or places them. The status text starts out visible
 * with the loading message, while the rows, the gap mark and the retry button start hidden.
 */
#include "scenes/leaderboard_panel.h"

#include <string>

#include "scenes/scene_kit.h"

using namespace Kit;

namespace {
constexpr Vector2 kTop{0.5f, 1}, kCenter{0.5f, 0.5f}, kLeft{0, 0.5f}, kRight{1, 0.5f};
constexpr float kRowsTop = -494;  // the first row's centre, from the card's top
constexpr Vector2 kRowSize{900, 68};

// Builds one empty, hidden row and answers pointers to the parts that get filled later. i counts
// from zero, the object's name from one, so the first is Row1.
LeaderboardSheet::Row MakeRow(GameObject* list, int i) {
    LeaderboardSheet::Row row;
    GameObject* o = MakeRect("Row" + std::to_string(i + 1), list, kTop, {0, 0}, kRowSize);
    row.object = o;
    row.face = AddImage(o, SlicedArt("ui/pack_card.svg", 64));  // pale, so its tint shows true
    row.face->raycastTarget = false;
    // The box is 60 high in a row of 68, with room for one line of text at this size, so wrapping
    // is off.
    const auto label = [&](const char* name, Vector2 anchor, Vector2 at, float width,
                           TextAnchor align) {
        Text* t =
            AddText(MakeRect(name, o, anchor, at, {width, 60}), "", 36, Palette::Cocoa, align);
        t->wrap = false;
        t->raycastTarget = false;
        return t;
    };
    // Rank and name are placed from the row's left edge, at 15 to 135 and 160 to 660. The score is
    // placed from the right edge and aligned right, so scores of different lengths end at the same
    // x.
    row.rank = label("Rank", kLeft, {75, 0}, 120, TextAnchor::MiddleCenter);
    row.name = label("Name", kLeft, {410, 0}, 500, TextAnchor::MiddleLeft);
    row.score = label("Score", kRight, {-160, 0}, 240, TextAnchor::MiddleRight);
    o->SetActive(false);
    return row;
}
}  // namespace

LeaderboardSheet* FillLeaderboardSheet(GameObject* card) {
    auto* sheet = card->AddComponent<LeaderboardSheet>();
    const Ref<LeaderboardSheet> r(sheet);
    // The boards: the two modes, a level, today's daily game.
    const struct {
        const char* name;
        const char* caption;
        LeaderboardSheet::Tab tab;
    } tabs[] = {{"FreeTab", "menu.free_play", LeaderboardSheet::Tab::Free},
                {"TimeTab", "menu.time_challenge", LeaderboardSheet::Tab::Time},
                {"LevelTab", "menu.levels", LeaderboardSheet::Tab::Level},
                {"DailyTab", "board.daily", LeaderboardSheet::Tab::Daily}};
    GameObject* row = MakeRect("Tabs", card, kTop, {0, -262}, {900, 96});
    for (int i = 0; i < 4; ++i) {
        // Centres at -337.5, -112.5, 112.5 and 337.5 with a width of 215 leave gaps of 10. The tab
        // is copied into the callback because the table is a local that is gone when this function
        // returns.
        Button* b = MakeButton(tabs[i].name, row, kCenter, {-337.5f + 225 * i, 0}, {215, 92},
                               "cream", tabs[i].caption, "", [r, tab = tabs[i].tab] {
                                   if (r) r->ShowTab(tab);
                               });
        if (GameObject* caption = b->gameObject()->FindChild("Caption")) {
            auto* rect = caption->GetComponent<RectTransform>();
            rect->sizeDelta.x = 190;  // a long mode name shrinks inside its tab
            // Centres the caption across the tab and keeps the height that MakeButton gave it.
            rect->SetAnchoredPosition({0, rect->anchoredPosition.y});
            if (auto* t = caption->GetComponent<Text>()) t->fontSize = 30;
        }
        // Stored in the table's order: Free, Time, Level, Daily. Code that finds a tab's image by
        // index depends on it.
        sheet->tabs.push_back(b->GetComponent<Image>());
    }

    // The level tab's picker: the previous and next levels either side of the number.
    GameObject* picker = MakeRect("LevelPicker", card, kTop, {0, -362}, {900, 84});
    MakeRoundButton("PreviousLevel", picker, kCenter, {-230, 0}, 84, "back", Palette::CocoaLight,
                    [r] {
                        if (r) r->StepLevel(-1);
                    })
        ->accessibleKey = "board.previous_level";
    // The word is aligned right and ends at 75, the number is aligned left and starts at 95, so
    // the two read as one phrase however long the translation is.
    Text* word = MakeKeyLabel("Level", picker, kCenter, {-50, 0}, {250, 70}, "result.level", 40)
                     ->GetComponent<Text>();
    word->alignment = TextAnchor::MiddleRight;
    word->wrap = false;
    sheet->levelNumber = AddText(MakeRect("Number", picker, kCenter, {140, 0}, {90, 70}), "1", 44,
                                 Palette::Cocoa, TextAnchor::MiddleLeft);
    MakeRoundButton("NextLevel", picker, kCenter, {230, 0}, 84, "next", Palette::CocoaLight, [r] {
        if (r) r->StepLevel(1);
    })->accessibleKey = "board.next_level";
    // The picker and the date label below share the strip at -362, so only one of them may be
    // visible at a time.
    sheet->levelPicker = picker;
    // The daily tab's date (UTC, as the daily game's).
    sheet->dateLabel =
        MakeLabel("Date", card, kTop, {0, -362}, {600, 70}, "", 40, Palette::CocoaLight)
            ->GetComponent<Text>();

    // The size is that of a single row: the list serves as a common origin for the rows and does
    // not enclose them all.
    GameObject* list = MakeRect("Rows", card, kTop, {0, kRowsTop}, {kRowSize.x, kRowSize.y});
    // Enough for the top rows plus the player's own row with kAroundRows on either side: 10 and 2
    // would make 15.
    for (int i = 0; i < LeaderboardSheet::kTopRows + 2 * LeaderboardSheet::kAroundRows + 1; ++i)
        sheet->rows.push_back(MakeRow(list, i));
    // Between the top rows and the player's own when they are apart.
    GameObject* gap =
        MakeLabel("Gap", list, kTop, {0, 0}, kRowSize, "• • •", 36, Palette::CocoaLight);
    gap->SetActive(false);
    sheet->gap = gap;

    // Lies over the area of the rows, from -630 to -890, so it is meant for when they are hidden.
    GameObject* status = MakeKeyLabel("Status", card, kTop, {0, -760}, {860, 260}, "board.loading",
                                      42, Palette::CocoaLight);
    sheet->status = status->GetComponent<Text>();
    Button* retry = MakeButton("RetryButton", card, kTop, {0, -1000}, {520, 110}, "green",
                               "board.retry", "restart", [r] {
                                   if (r) r->Refresh();
                               });
    retry->gameObject()->SetActive(false);
    // The object is stored, not the Button, since what changes is whether it is shown.
    sheet->retryButton = retry->gameObject();
    return sheet;
}
