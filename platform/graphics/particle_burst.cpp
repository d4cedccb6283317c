// Spark simulation for the burst effects.
#include "platform/graphics/particle_burst.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/base/random.h"
#include "platform/base/time.h"
#include "platform/scene/scene.h"

// Simulates a burst as a plain list of sparks held in sparks_. Play drops the sparks of an earlier
// play and launches new ones from the object's position, Update ages and moves them and removes
// the spent ones, and SparkColor and SparkSize work out a spark's look from its age over its life.
// Nothing is drawn here; whoever draws reads the list through sparks().
void ParticleBurst::Play() {
    sparks_.clear();
    const Vector3 origin = transform().position();
    for (int i = 0; i < count; ++i) {
        Spark s;
        // Evenly spread angles with a little jitter read as a burst, not a clump.
        const float angle = (i + Random::Of(RandomPurpose::Effects).Range(-0.35f, 0.35f)) /
                            std::max(count, 1) * 2 * std::numbers::pi_v<float>;
        const float speed = Random::Of(RandomPurpose::Effects).Range(speedMin, speedMax);
        s.position = origin.xy();
        s.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
        // The floor keeps life above zero when lifetime is tiny or the jitter exceeds 1, because
        // SparkColor and SparkSize divide by it.
        s.life = std::max(
            0.01f,
            lifetime *
                (1 + Random::Of(RandomPurpose::Effects).Range(-lifetimeJitter, lifetimeJitter)));
        s.spin = Random::Of(RandomPurpose::Effects).Range(0.0f, 360.0f);
        sparks_.push_back(s);
    }
}

void ParticleBurst::Start() {
    if (playOnStart) Play();
}

void ParticleBurst::Update() {
    const float dt = Time::deltaTime;
    // An idle burst stops here, so the Destroy below is reached just in the update that removes
    // the last spark.
    if (sparks_.empty()) return;
    for (Spark& s : sparks_) {
        s.age += dt;
        s.velocity.y -= gravity * dt;
        s.position = s.position + s.velocity * dt;
    }
    std::erase_if(sparks_, [](const Spark& s) { return s.age >= s.life; });
    if (sparks_.empty() && destroyWhenDone) Destroy(gameObject());
}

Color ParticleBurst::SparkColor(const Spark& s) const {
    const float t = std::clamp(s.age / s.life, 0.0f, 1.0f);
    Color c = Color::Lerp(color, color * endColor, t);
    if (fade) c.a *= 1 - t * t;  // holds bright, then fades out quickly
    return c;
}

float ParticleBurst::SparkSize(const Spark& s) const {
    const float t = std::clamp(s.age / s.life, 0.0f, 1.0f);
    const float scale = transform().lossyScale().x;
    // The absolute value keeps a mirrored object from giving a negative size.
    return (startSize + (endSize - startSize) * t) * std::fabs(scale);
}

std::shared_ptr<Sprite> ParticleBurst::DotSprite() {
    static std::shared_ptr<Sprite> dot = [] {
        constexpr int n = 32;
        auto px = std::make_shared<PixelImage>();
        px->width = px->height = n;
        px->rgba.resize(n * n);
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                const float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
                const float d = std::sqrt(dx * dx + dy * dy);
                // Opaque out to 0.6 of the radius, then falling evenly to nothing at the rim: d =
                // 0.8 gives 0.5.
                const float a = std::clamp((1 - d) * 2.5f, 0.0f, 1.0f);
                px->Set(x, y, 0xFFFFFF00u | static_cast<std::uint32_t>(a * 255 + 0.5f));
            }
        }
        return Sprite::FromPixels("Dot", px, Vector2(1, 1));
    }();
    return dot;
}
