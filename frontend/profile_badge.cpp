// The profile's name and picture from the saved keys.
#include "frontend/profile_badge.h"

#include "platform/base/pref_store.h"
#include "platform/base/random.h"
#include "prefs_sound/saved_prefs.h"

void ShowProfile(const Ref<Text>& playerName, const Ref<Image>& profilePhoto,
                 const std::vector<std::shared_ptr<Sprite>>& profilePhotos) {
    if (playerName) playerName->text = SavedPrefs::PlayerName();
    const int count = static_cast<int>(profilePhotos.size());
    if (PlayerPrefs::GetInt(PrefKey::ProfilePhoto, SavedPrefs::kNoProfilePhoto) ==
        SavedPrefs::kNoProfilePhoto)
        PlayerPrefs::SetInt(PrefKey::ProfilePhoto,
                            Random::Of(RandomPurpose::Names).Range(0, count));
    // The name above is set even when there is no picture to show.
    if (count == 0 || !profilePhoto) return;
    // The saved number may come from a longer list of pictures, so it is fitted to the current
    // count before it indexes the vector.
    const int index = SavedPrefs::IndexInTable(PrefKey::ProfilePhoto,
                                               PlayerPrefs::GetInt(PrefKey::ProfilePhoto), count);
    profilePhoto->sprite = profilePhotos[static_cast<size_t>(index)];
}
