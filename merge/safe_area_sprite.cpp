// Covering the safe area with a picture.
#include "merge/safe_area_sprite.h"

#include "platform/scene/camera.h"
#include "platform/scene/game_object.h"

// Scales and moves this object so that its sprite covers the safe area as the main camera sees it.
// Awake fits once and records the screen and the camera's view; Update compares both with the
// record and fits again only on a difference. RememberCamera goes with each of these fits, since
// otherwise the same camera change would be found again every frame.
void SafeAreaSprite::Awake() {
    sprite_ = GetComponent<SpriteRenderer>();
    screen_.Check();
    RememberCamera();
    Fit();
}

void SafeAreaSprite::Update() {
    // Both are checked every frame, so each remembers what it saw.
    const bool screen = screen_.Check();
    const bool camera = CameraChanged();
    if (!screen && !camera) return;
    RememberCamera();
    Fit();
}

bool SafeAreaSprite::CameraChanged() const {
    const Camera* cam = Camera::main();
    return cam && (cam->orthographicSize != lastOrthographicSize ||
                   !(cam->transform().position() == lastCameraPosition));
}

void SafeAreaSprite::RememberCamera() {
    if (const Camera* cam = Camera::main()) {
        lastOrthographicSize = cam->orthographicSize;
        lastCameraPosition = cam->transform().position();
    }
}

void SafeAreaSprite::Fit() {
    const Camera* cam = Camera::main();
    if (!cam || !sprite_ || !sprite_->sprite || Screen::width <= 0 || Screen::height <= 0) return;
    const Rect safe = Screen::safeArea();
    const float W = static_cast<float>(Screen::width), H = static_cast<float>(Screen::height);
    const float o = cam->orthographicSize;
    // 2 * o is the visible world height and W / H turns it into the width. With o = 5 and a safe
    // height of 1800 on a 2000 pixel tall screen, safeH is 9.
    const float safeW = 2 * o * W / H * safe.width / W;
    const float safeH = 2 * o * safe.height / H;
    const Vector2 picture = sprite_->sprite->extents() * 2;
    if (picture.x <= 0 || picture.y <= 0) return;
    transform().localScale = {safeW / picture.x * xSizeOffset, safeH / picture.y * ySizeOffset, 1};
    const Vector3 middle =
        cam->ScreenToWorldPoint({safe.x + safe.width / 2, safe.y + safe.height / 2, 0});
    // The depth is kept, as only x and y follow the safe area.
    const float z = transform().position().z;
    transform().SetPosition({middle.x + positionOffset.x, middle.y + positionOffset.y, z});
}
