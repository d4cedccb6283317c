// Camera fit at creation and after every change of the screen.
#include "merge/initializor.h"

#include <algorithm>

#include "merge/hud_arrangement.h"
#include "platform/base/trace.h"
#include "platform/scene/application.h"
#include "platform/scene/camera.h"
#include "platform/scene/game_object.h"

Initializor::Fit Initializor::FitFor(float s, float boardHeight, Vector2 screen, Rect safe) {
    Fit fit;
    if (s <= 0 || screen.x <= 0 || screen.y <= 0 || safe.width <= 0 || safe.height <= 0) return fit;
    // Screen pixels per world unit: the container and its margins across the safe width...
    float pixelsPerUnit = safe.width / (s + s / 10);
    // ...unless the board's height would not fit in the safe height then.
    if (boardHeight > 0 && safe.height / boardHeight < pixelsPerUnit) {
        pixelsPerUnit = safe.height / boardHeight;
        fit.byHeight = true;
    }
    fit.orthographicSize = screen.y / (2 * pixelsPerUnit);
    // The camera moves against the safe area's shift, so the board sits in its middle.
    const Vector2 shift{safe.x + safe.width * 0.5f - screen.x * 0.5f,
                        safe.y + safe.height * 0.5f - screen.y * 0.5f};
    fit.cameraOffset = shift * (-1 / pixelsPerUnit);
    return fit;
}

void Initializor::Awake() {
    Application::SetTargetFrameRate(60);
    screen_.Check();
    FitCamera();
}

void Initializor::Update() {
    if (screen_.Check()) FitCamera();
}

void Initializor::FitCamera() {
    Camera* cam = Camera::main();
    if (!cam || !Container || Screen::width <= 0 || Screen::height <= 0) return;
    if (!haveHome_) {
        cameraHome_ = cam->transform().position();
        haveHome_ = true;
    }
    const Rect safe = Screen::safeArea();
    const bool beside = besideBoardHeight > 0 && HudLayout::Beside(safe);
    const Fit fit = FitFor(Container->transform().localScale.x,
                           beside ? besideBoardHeight : boardHeight, Screen::size(), safe);
    if (fit.orthographicSize <= 0) return;
    cam->orthographicSize = fit.orthographicSize;
    const Vector3 centre{0, beside ? besideCentreY : 0, 0};
    cam->transform().SetPosition(cameraHome_ + centre + Vector3(fit.cameraOffset));
    Trace::Emit("cameraFit", {{"width", Screen::width},
                              {"height", Screen::height},
                              {"orthographicSize", fit.orthographicSize},
                              {"by", fit.byHeight ? "height" : "width"},
                              {"hud", beside ? "beside" : "upright"}});
}
