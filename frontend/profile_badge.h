// The player's name and picture, as the HUD's profile and the main menu's corner show them.
#pragma once

#include <memory>
#include <vector>

#include "platform/graphics/sprite.h"
#include "platform/scene/component.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

// The saved name ("Zembo" before one is given) and the saved picture; the first time a
// profile is shown, a picture is drawn at random and saved.
void ShowProfile(const Ref<Text>& playerName, const Ref<Image>& profilePhoto,
                 const std::vector<std::shared_ptr<Sprite>>& profilePhotos);

class ProfileBadge : public Component {
  public:
    Ref<Text> playerName;
    Ref<Image> profilePhoto;
    std::vector<std::shared_ptr<Sprite>> profilePhotos;

    void Start() override { Refresh(); }
    // Shows the saved name and picture again (after a change of name).
    void Refresh() { ShowProfile(playerName, profilePhoto, profilePhotos); }
};
