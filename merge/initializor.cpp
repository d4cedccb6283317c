// Camera fit at creation.
#include "merge/initializor.h"

#include "platform/application.h"
#include "platform/camera.h"
#include "platform/game_object.h"
#include "platform/screen.h"

void Initializor::Awake() {
    Application::SetTargetFrameRate(60);
    Camera* cam = Camera::main();
    if (!cam || !Container || Screen::width <= 0) return;
    const float s = Container->transform().localScale.x;
    cam->orthographicSize = OrthographicSizeFor(s, static_cast<float>(Screen::width), static_cast<float>(Screen::height));
}
