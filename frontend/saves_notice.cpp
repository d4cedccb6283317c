// Showing the saves notice only while another run holds the data folder.
#include "frontend/saves_notice.h"

#include "localization/localized_text.h"
#include "platform/base/pref_store.h"
#include "platform/base/target.h"
#include "platform/base/trace.h"
#include "platform/scene/game_object.h"

void SavesNotice::Start() {
    if (PlayerPrefs::Current().HeldElsewhere()) {
        // In the browser the other run is another tab, and the player is told so in those
        // words.
        const bool otherTab = PageSavesLockState().has_value();
        if (otherTab)
            if (auto* text = gameObject()->GetComponent<LocalizedText>())
                text->SetKey("common.saves_other_tab");
        Trace::Emit("savesNotice", {{"shown", true}, {"why", "elsewhere"}, {"tab", otherTab}});
        return;
    }
    if (PageRefusesSaves()) {
        if (auto* label = GetComponent<LocalizedText>()) label->SetKey("common.saves_refused");
        Trace::Emit("savesNotice", {{"shown", true}, {"why", "refused"}, {"tab", false}});
        return;
    }
    gameObject()->SetActive(false);
}
