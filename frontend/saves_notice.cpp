// Showing the saves notice only while another run holds the data folder.
#include "frontend/saves_notice.h"

#include "platform/base/pref_store.h"
#include "platform/base/trace.h"
#include "platform/scene/game_object.h"

void SavesNotice::Start() {
    if (!PlayerPrefs::Current().HeldElsewhere()) {
        gameObject()->SetActive(false);
        return;
    }
    Trace::Emit("savesNotice", {{"shown", true}});
}
