// A world object riding a UI rectangle.
#include "platform/ui/follow_rect.h"

#include "platform/graphics/sprite_renderer.h"
#include "platform/scene/camera.h"
#include "platform/scene/screen.h"

void FollowRect::Follow() {
    const Camera* cam = Camera::main();
    const SpriteRenderer* picture = GetComponent<SpriteRenderer>();
    if (!cam || !target || !picture || !picture->sprite || picture->sprite->size.y <= 0 ||
        cam->orthographicSize <= 0 || Screen::height <= 0)
        return;
    const Rect r = target->ScreenRect();
    // The camera's view is twice orthographicSize high. With size 5 and a screen 1000 pixels high,
    // a pixel is 0.01 units, so a 200-pixel rectangle scales a sprite 4 units high by 0.5.
    const float unitsPerPixel = 2 * cam->orthographicSize / Screen::height;
    const Vector3 at = cam->ScreenToWorldPoint({r.x + r.width / 2, r.y + r.height / 2, 0});
    // Keeps its own z; only x and y follow the rectangle.
    transform().SetPosition({at.x, at.y, transform().position().z});
    transform().SetUniformScale(r.height * unitsPerPixel / picture->sprite->size.y);
}
