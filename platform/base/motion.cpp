// The reduced-motion wish, read from the preference store on every call.
#include "platform/base/motion.h"

#include "platform/base/pref_store.h"

bool Motion::Reduced() {
    if (!PlayerPrefs::HasKey(kPrefKey)) return systemPrefersReduced_;
    return PlayerPrefs::GetString(kPrefKey, "false") == "true";
}
