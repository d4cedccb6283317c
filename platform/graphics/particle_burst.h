// A short burst of coloured sparks (merges, pops, puffs): each spark flies out at a
// random angle and speed, falls with gravity, shrinks or grows and fades over its life.
// Plays on Start, so cloning an effect template plays it. Pure logic; the renderer
// draws the sparks in world space at sortingOrder.
#pragma once

#include <memory>
#include <vector>

#include "platform/base/color.h"
#include "platform/base/vector.h"
#include "platform/graphics/sprite.h"
#include "platform/scene/component.h"

class ParticleBurst : public Component {
  public:
    std::shared_ptr<Sprite> sprite;  // null: a soft round dot
    int count = 16;
    float speedMin = 1.5f, speedMax = 3.5f;    // world units per second
    float gravity = 4;                         // world units per second², downwards
    float lifetime = 0.5f;                     // seconds of game time
    float lifetimeJitter = 0.2f;               // each spark lives lifetime × (1 ± jitter)
    float startSize = 0.18f, endSize = 0.06f;  // world units across
    Color color = Color::White();
    Color endColor =
        Color::White();  // multiplied in over the life (alpha fades to endColor.a × fade)
    bool fade = true;
    int sortingOrder = 50;
    bool playOnStart = true;
    bool destroyWhenDone = false;  // removes the object when the last spark is gone

    struct Spark {
        Vector2 position;  // world
        Vector2 velocity;
        float age = 0;
        float life = 1;
        float spin = 0;  // degrees
    };

    void Play();
    bool isPlaying() const { return !sparks_.empty(); }
    const std::vector<Spark>& sparks() const { return sparks_; }
    // What a spark looks like now.
    Color SparkColor(const Spark& s) const;
    float SparkSize(const Spark& s) const;

    static std::shared_ptr<Sprite> DotSprite();

    void Start() override;
    void Update() override;

  private:
    std::vector<Spark> sparks_;
};
