// Dashes are children of the line, so they follow it sideways; their heights are world heights.
#include "merge/line_texture.h"

#include "platform/base/time.h"
#include "platform/scene/scene.h"

void LineTexture::Start() {
    if (!dashPrefab || dashSpacing <= 0) return;
    const Vector3 at = transform().position();
    for (float h = spawnHeight; h > endHeight; h -= dashSpacing) {
        GameObject* dash = Instantiate(dashPrefab.get(), Vector3(at.x, h, at.z), 0, nullptr, 1);
        dash->SetParent(gameObject(), true);
        dashes.emplace_back(dash);
    }
}

void LineTexture::FixedUpdate() {
    const float step = speed * Time::fixedDeltaTime;
    for (auto& dash : dashes) {
        if (!dash) continue;
        Transform& t = dash->transform;
        Vector3 p = t.position();
        p.y -= step;
        if (p.y < endHeight) p.y = spawnHeight;
        t.SetPosition(p);
    }
}
