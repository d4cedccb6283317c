// The daily game's chip and result card.
#include "frontend/daily_board.h"

#include "localization/localized_text.h"
#include "platform/base/clipboard.h"
#include "platform/base/target.h"
#include "platform/base/trace.h"
#include "platform/ui/accessible_mirror.h"
#include "prefs_sound/sfx_controller.h"
#include "rules/game_recorder.h"

namespace {
// The key itself becomes the text first, so a label without a LocalizedText shows the raw key.
void ShowKey(const Ref<Text>& label, const std::string& key) {
    if (!label) return;
    label->text = key;
    if (auto* localized = label->GetComponent<LocalizedText>()) localized->SetKey(key);
}
void SetText(const Ref<Text>& label, const std::string& text) {
    if (label) label->text = text;
}
}  // namespace

void DailyBoard::Awake() {
    Instance = this;
}

// Every kind except "practice", a watched game included, gets the daily caption.
void DailyBoard::ShowChip(const std::string& date, const std::string& kind) {
    if (!chip) return;
    chip->SetActive(true);
    ShowKey(chipCaption, kind == "practice" ? "hud.practice" : "hud.daily");
    SetText(chipDate, date);
}

void DailyBoard::ShowResult(const std::string& date, int score, const DailyRecord& record,
                            const std::string& kind, const std::string& today) {
    // Kept with share_ for the copy buttons, which are pressed after this call has returned.
    date_ = date;
    // Practice shares the day's counted try: that is the day's result.
    const bool counted = kind == "practice" && record.lastDate == date;
    // With a counted 1200 today and a practice game of 900, the card shows 900 but the share line
    // says 1200. If the record's last date is another day, this game's own score is shared.
    share_ = DailyGame::ShareLine(date, counted ? record.lastScore : score);
    SetText(dateText, date);
    SetText(scoreText, DailyGame::GroupedScore(score));
    SetText(bestText, DailyGame::GroupedScore(record.best));
    // Counted as of today, which may differ from the date of the game on the card.
    SetText(streakText, std::to_string(DailyGame::StreakOn(record, today)));
    ShowKey(status, kind == "counted"    ? "result.daily_counted"
                    : kind == "practice" ? "result.daily_practice"
                                         : "result.daily_watched");
    // Puts the caption back after an earlier CopyShareLine left it at "result.copied".
    ShowKey(shareLabel, "result.share");
    if (linkButton) linkButton->SetActive(PageCanShareLinks());
    if (panel) {
        panel->SetActive(true);
        AccessibleMirror::AnnouncePanel(panel.get());
    }
}

void DailyBoard::CopyShareLine() {
    if (SFXController::Instance) SFXController::Instance->PlayClick();
    // Empty until ShowResult has run; the click has sounded by then, but the clipboard stays
    // untouched.
    if (share_.empty()) return;
    Clipboard::SetText(share_);
    ShowKey(shareLabel, "result.copied");
    Trace::Emit("daily", {{"state", "shared"}, {"date", date_}, {"text", share_}});
}

void DailyBoard::CopyLink() {
    if (SFXController::Instance) SFXController::Instance->PlayClick();
    GameRecorder* recorder = GameRecorder::Instance.get();
    if (!recorder) return;
    // During playback the link carries the recording being watched, otherwise the one the recorder
    // is making.
    const GameRecording& played =
        recorder->Replaying() ? recorder->Played() : recorder->Recording();
    const bool asked = PageShareLink(played.ToText());
    Trace::Emit("daily", {{"state", "link"}, {"date", date_}, {"asked", asked}});
}
