// The play scenes' layout. Builders only create objects and fill fields; behaviour lives
// in the components.
#include "scenes/play_scene.h"

#include "frontend/play_keys.h"
#include "frontend/ui_controller.h"
#include "merge/animate_text_to_score.h"
#include "merge/candies_pack_controller.h"
#include "merge/candy_value.h"
#include "merge/collision_detection.h"
#include "merge/emitter_controller.h"
#include "merge/factor_controller.h"
#include "merge/hud_arrangement.h"
#include "merge/initializor.h"
#include "merge/line_texture.h"
#include "merge/score_pop_controller.h"
#include "merge/upright_label.h"
#include "merge/vfx_controller.h"
#include "platform/base/time.h"
#include "platform/graphics/particle_burst.h"
#include "platform/graphics/sprite_renderer.h"
#include "platform/graphics/tween_animation.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/application.h"
#include "platform/scene/camera.h"
#include "platform/sound/audio.h"
#include "platform/ui/world_text.h"
#include "prefs_sound/game_sounds.h"
#include "prefs_sound/sfx_controller.h"
#include "rules/container_controller.h"
#include "rules/game_controller.h"
#include "rules/game_recorder.h"
#include "rules/power_up_controller.h"
#include "scenes/play_hud.h"
#include "scenes/run_services.h"
#include "scenes/scene_kit.h"

using namespace PlayLayout;

namespace {

// Sorting orders of the world, back to front.
constexpr int kJarBackOrder = -10;
// The guide dashes draw at -5 and the overflow line one above them at -4, so both stay behind
// obstacles (0) and candies (10).
constexpr int kGuideOrder = -5;
constexpr int kObstacleOrder = 0;
constexpr int kCandyOrder = 10;
// The jar picture is drawn twice, at -10 behind the candies and at 30 over them, which makes them
// look as if they sit inside the glass. Effects at 50 clear both.
constexpr int kJarFrontOrder = 30;
constexpr int kEffectOrder = 50;

// The free style's starting stock of 2s, 4s and 8s.
const std::vector<std::int32_t> kStartingStock{10, 8, 6};

// Jar picture geometry (view units of jar.svg): inner opening 872 of 940, floor at 1120
// of 1200, wall tops at 40.
constexpr float kJarViewWidth = 940, kJarViewHeight = 1200, kJarInner = 872;
// Measured down from the top of the picture, so the floor lies 1120 - 600 = 520 view units below
// the picture's centre. BuildBoard uses that distance to put the drawn floor on the physical one.
constexpr float kJarFloorView = 1120;

// Adds a renderer to the object and takes over the caller's reference to the sprite. The renderer
// is returned for callers that want to change it further.
SpriteRenderer* AddSprite(GameObject* o, std::shared_ptr<Sprite> sprite, int order,
                          Color color = Color::White()) {
    auto* r = o->AddComponent<SpriteRenderer>();
    r->sprite = std::move(sprite);
    r->sortingOrder = order;
    r->color = color;
    return r;
}

// Builds an invisible box with a collider and no Rigidbody2D, so it stays put while candies hit
// it. The centre and size are in world units because the object has no parent and keeps its
// default scale.
GameObject* StaticBox(const std::string& name, Vector2 center, Vector2 size,
                      const std::string& tag = "Untagged") {
    GameObject* o = GameObject::Create(name);
    o->tag = tag;
    o->transform.localPosition = Vector3(center);
    o->AddComponent<BoxCollider2D>()->size = size;
    return o;
}

// Carries what BuildBoard made over to BuildPlayScene, which copies the pointers into component
// fields. It owns nothing: the objects belong to the scene and outlive this struct.
struct Board {
    GameObject* container = nullptr;
    GameObject* allActive = nullptr;
    GameObject* threshold = nullptr;
    GameObject* line = nullptr;
    GameObject* emitter = nullptr;
    GameObject* obstacles = nullptr;
    std::vector<GameObject*> candyTemplates;
    Camera* camera = nullptr;
};

// Creates the world objects and leaves their pointers in b. The controllers do not exist yet at
// this point, so anything that links to them is wired afterwards in BuildPlayScene.
void BuildBoard(Board& b, GameMode mode) {
    GameObject* cam = GameObject::Create("Main Camera");
    cam->tag = "MainCamera";
    cam->transform.localPosition = {0, 0, -10};
    b.camera = cam->AddComponent<Camera>();
    b.camera->orthographicSize = 5.87f;

    Kit::MakeBackground();

    // The jar: its horizontal scale is the container's width.
    const float unit = kContainerWidth / kJarInner;  // world units per view unit
    // The container's vertical scale is 1, so this height goes into the sprite as it is, while the
    // width has to allow for the horizontal scale.
    const float jarH = kJarViewHeight * unit;
    b.container = GameObject::Create("Container");
    b.container->transform.localScale = {kContainerWidth, 1, 1};
    // Lifts the picture's centre 520 view units above kFloorY, so that the floor drawn in the jar
    // meets the top of the physical floor. Changing the art's floor line means changing
    // kJarFloorView with it.
    b.container->transform.localPosition.y =
        kFloorY + (kJarFloorView - kJarViewHeight * 0.5f) * unit;
    // The width is divided by kContainerWidth because the object's horizontal scale multiplies it
    // back. It comes to 940 / 872, about 1.078 local units, so the inner opening is exactly one
    // local unit and matches the container's width.
    AddSprite(b.container,
              Kit::Art("board/jar.svg", {kJarViewWidth * unit / kContainerWidth, jarH},
                       kJarViewWidth, kJarViewHeight),
              kJarBackOrder, Color(1, 1, 1, 0.55f));
    // As a child of the container it inherits the same position and scale, so the same picture at
    // the same size covers the back one exactly.
    GameObject* glass = GameObject::Create("Glass", b.container);
    AddSprite(glass,
              Kit::Art("board/jar.svg", {kJarViewWidth * unit / kContainerWidth, jarH},
                       kJarViewWidth, kJarViewHeight),
              kJarFrontOrder, Color(1, 1, 1, 0.45f));
    // Needs the renderer added above: GetComponent on the next line looks up the jar's back
    // picture on this same object.
    auto* fit = b.container->AddComponent<Initializor>();
    fit->Container = b.container->GetComponent<SpriteRenderer>();
    fit->boardHeight = kBoardHeight;
    fit->besideBoardHeight = HudLayout::kBesideBoardHeight;
    fit->besideCentreY = HudLayout::kBesideBoardCentreY;

    // Physics: a floor tagged "Ground" and walls that rise far above the top of the screen.
    // The world runs without Box2D's time-of-impact pass, so they are thick boxes: a step
    // of the fastest candy is a fraction of their thickness, and a candy squeezed deep into
    // one by a grown neighbour is still pushed back in, not out through the far side.
    constexpr float kWall = 2, kWallHeight = 40;
    // The centre sits half a thickness below kFloorY, which puts the top face exactly on kFloorY.
    // The extra 2 * kWall of width carries the floor under both walls, so the corners have no gap.
    StaticBox("Floor", {0, kFloorY - kWall * 0.5f}, {kContainerWidth + 2 * kWall, kWall}, "Ground");
    // Half the opening plus half a wall, so the inner faces stand at plus and minus
    // kContainerWidth / 2. The walls start at kFloorY and rise 40 units from there.
    const float wallX = kContainerWidth * 0.5f + kWall * 0.5f;
    StaticBox("LeftWall", {-wallX, kFloorY + kWallHeight * 0.5f}, {kWall, kWallHeight});
    StaticBox("RightWall", {wallX, kFloorY + kWallHeight * 0.5f}, {kWall, kWallHeight});

    // The overflow line: the threshold object's height is what counts.
    b.threshold = GameObject::Create("GameFailThreshold");
    b.threshold->transform.localPosition = {0, kOverflowY, 0};
    GameObject* dashes = GameObject::Create("OverflowLine", b.threshold);
    dashes->transform.localPosition = {0, -0.094f, 0};  // the line sits low in its picture
    AddSprite(dashes, Kit::Art("board/overflow_line.svg", {kContainerWidth, 0.384f}, 1000, 64),
              kGuideOrder + 1);

    // An empty parent for the candies in play. The dropper, the game controller and the power-up
    // board are all given this same object, so they work on one set of candies.
    b.allActive = GameObject::Create("AllActiveCircles");

    // Obstacles of the stages: hidden until the level shows one.
    b.obstacles = GameObject::Create("Obstacles");
    // The parent object exists in every mode, so the game controller's ObstacleContainer is set
    // even where it has no children.
    if (mode == GameMode::Stages) {
        // Places a plank by its centre, with the angle in degrees. The collider is 0.26 thick
        // against 0.28 for the picture, so a resting candy touches the drawn wood without a
        // visible gap.
        auto plank = [&](GameObject* parent, Vector2 at, float length, float angle) {
            GameObject* p = GameObject::Create("Plank", parent);
            p->transform.localPosition = Vector3(at);
            p->transform.localRotation = angle;
            AddSprite(p, Kit::Art("board/plank.svg", {length, 0.28f}, 512, 64), kObstacleOrder);
            p->AddComponent<BoxCollider2D>()->size = {length, 0.26f};
        };
        // The collider's radius is 0.45 of the diameter instead of 0.5, for the same snug look: a
        // 0.42 peg collides at 0.189 where its picture reaches 0.21.
        auto peg = [&](GameObject* parent, Vector2 at, float d) {
            GameObject* p = GameObject::Create("Peg", parent);
            p->transform.localPosition = Vector3(at);
            AddSprite(p, Kit::Art("board/peg.svg", {d, d}, 128, 128), kObstacleOrder);
            p->AddComponent<CircleCollider2D>()->radius = d * 0.45f;
        };
        // Makes one switched-off group, so its pieces appear and collide together once it is
        // turned on. The order of these calls fixes the child order, PegRow first and Funnel last;
        // add new layouts at the end to keep the existing positions.
        auto obstacle = [&](const std::string& name) {
            GameObject* o = GameObject::Create(name, b.obstacles);
            o->SetActive(false);
            return o;
        };
        GameObject* o0 = obstacle("PegRow");
        // Five pegs at x = -2.4, -1.2, 0, 1.2 and 2.4. Their colliders leave gaps of 1.2 - 0.378 =
        // 0.822 between neighbours.
        for (int i = -2; i <= 2; ++i) peg(o0, {i * 1.2f, -0.6f}, 0.42f);
        GameObject* o1 = obstacle("SlopeLeft");
        plank(o1, {-1.3f, -1.2f}, 3.2f, -18);
        GameObject* o2 = obstacle("SlopeRight");
        plank(o2, {1.3f, -1.2f}, 3.2f, 18);
        GameObject* o3 = obstacle("Pillar");
        // Turned upright, the 2.6 plank reaches 1.3 either way from its centre, so its foot stands
        // on kFloorY. Its length and the 1.3 have to change together.
        plank(o3, {0, kFloorY + 1.3f}, 2.6f, 90);
        GameObject* o4 = obstacle("Shelves");
        plank(o4, {-2.0f, -0.5f}, 1.8f, -8);
        plank(o4, {2.0f, -1.7f}, 1.8f, 8);
        GameObject* o5 = obstacle("Funnel");
        // The planks tilt down towards the middle. Half of 2.0 times cos 30 is about 0.87, so the
        // inner ends sit near x = -1.03 and 1.03, an opening of about 2.07 with the peg below its
        // centre.
        plank(o5, {-1.9f, 0.2f}, 2.0f, -30);
        plank(o5, {1.9f, 0.2f}, 2.0f, 30);
        peg(o5, {0, -2.2f}, 0.5f);
    }

    // The dropper and its guide.
    b.emitter = GameObject::Create("Emitter");
    b.emitter->transform.localPosition = {0, kDropperY, 0};
    b.line = GameObject::Create("Line");
    b.line->transform.localPosition = {0, 0, 0};
    GameObject* dash = GameObject::Create("Dash", b.line);
    AddSprite(dash, Kit::Art("board/dash.svg", {0.09f, 0.225f}, 32, 80), kGuideOrder,
              Color(1, 1, 1, 0.85f));
    // The dash is a pattern for LineTexture to use through dashPrefab, so it stays hidden itself.
    dash->SetActive(false);
    auto* guide = b.line->AddComponent<LineTexture>();
    guide->dashPrefab = dash;
    // The guide begins 0.6 below the dropper, and its other end is the jar floor. Dashes 0.225
    // tall at a spacing of 0.42 leave gaps of 0.195.
    guide->spawnHeight = kDropperY - 0.6f;
    guide->endHeight = kFloorY;
    guide->dashSpacing = 0.42f;
    guide->speed = 1.5f;
    b.line->SetActive(false);

    // Candy templates 2, 4 and 8 (inactive; the dropper clones them).
    GameObject* templates = GameObject::Create("CandyTemplates");
    // Switching off the parent keeps the templates asleep while each candy's own active flag stays
    // on. A clone placed under an active parent is therefore live at once, which PlaceCandy relies
    // on as it never calls SetActive.
    templates->SetActive(false);
    const auto classic = Kit::CandyPack("classic", {kCandyDiameter, kCandyDiameter});
    for (int tier = 0; tier < 3; ++tier) {
        // Tiers 0, 1 and 2 give 2, 4 and 8. The same index picks the sprite from the pack, so the
        // pack's pictures must be in order of value.
        const int value = 2 << tier;
        GameObject* candy = GameObject::Create(CandyName(value), templates);
        // The scale sits on the root, so the picture, collider, label and marker grow together and
        // their sizes below can all be written for an unscaled candy.
        const float s = FactorController::GetScaleFactor(value);
        candy->transform.localScale = {s, s, s};
        AddSprite(candy, classic[tier], kCandyOrder);
        auto* body = candy->AddComponent<Rigidbody2D>();
        body->SetMass(FactorController::GetMassFactor(value));
        auto* circle = candy->AddComponent<CircleCollider2D>();
        // Slightly under half the diameter, so two touching candies overlap by about 3 percent of
        // their width and no gap shows between them.
        circle->radius = kCandyDiameter * 0.484f;
        circle->friction = 0.3f;
        candy->AddComponent<CollisionDetection>();
        // The label must stay the first child: PlaceCandy finds it with GetChild(0). Add further
        // children after it.
        GameObject* label = GameObject::Create("Label", candy);
        label->AddComponent<UprightLabel>();
        auto* text = label->AddComponent<WorldText>();
        text->text = CandyName(value);
        text->fontSize = 1.25f;
        text->boxSize = {kCandyDiameter, 1.6f};
        text->outlineWidth = 0.09f;
        text->sortingOrder = kCandyOrder + 1;
        // The pick marker: a warm ring that breathes while a power-up waits for a tap.
        GameObject* marker = GameObject::Create("Highlight", candy);
        AddSprite(marker, Kit::Art("ui/ring.svg", {kCandyDiameter * 1.15f, kCandyDiameter * 1.15f}),
                  kCandyOrder + 2, Color::FromHex(0xFF9F1C));
        // The marker starts inactive and the tween plays on enable, so the swing between 1 and
        // 1.12 begins whenever the marker is shown.
        auto* breathe = marker->AddComponent<TweenAnimation>();
        breathe->from = {1, 1, 1};
        breathe->to = {1.12f, 1.12f, 1};
        breathe->duration = 0.45f;
        breathe->loops = -1;
        breathe->yoyo = true;
        breathe->realtime = true;
        breathe->playOnEnable = true;
        marker->SetActive(false);
        // Pushed in order of value, so index 0 is the 2. The dropper's Prefab list and the pack
        // controller's renderers are filled in this same order.
        b.candyTemplates.push_back(candy);
    }
}

// Effect templates: a burst per tier in the tier's colour, the overflow pulse and the
// three power-up effects.
VFXController* BuildEffects(GameObject* holder) {
    auto* vfx = holder->AddComponent<VFXController>();
    GameObject* effects = GameObject::Create("EffectTemplates");
    // Works like the candy templates: the parent is off, so no burst or tween plays until a copy
    // is placed elsewhere.
    effects->SetActive(false);
    auto spark = Kit::Art("ui/spark.svg", {1, 1}, 64, 64);
    // Higher tiers get bigger effects: from tier 0 to 7 the particle count goes from 14 to 21, the
    // top speed from 3.4 to 5.5 and the ring's final scale from 1.4 to 3.15.
    for (int tier = 0; tier < 8; ++tier) {
        GameObject* e = GameObject::Create("MergeEffect" + std::to_string(tier), effects);
        auto* burst = e->AddComponent<ParticleBurst>();
        burst->sprite = spark;
        burst->count = 14 + tier;
        // The loop counts from 0 but TierColor is asked for 1 to 8, hence the added one.
        burst->color = Kit::TierColor(tier + 1);
        burst->endColor = Color(1, 1, 1, 0);
        burst->speedMin = 1.6f + 0.2f * tier;
        burst->speedMax = 3.4f + 0.3f * tier;
        burst->startSize = 0.22f + 0.02f * tier;
        burst->endSize = 0.05f;
        burst->lifetime = 0.45f;
        burst->gravity = 3;
        burst->sortingOrder = kEffectOrder;
        GameObject* ring = GameObject::Create("Ring", e);
        AddSprite(ring, Kit::Art("ui/ring.svg", {1, 1}), kEffectOrder - 1, Color(1, 1, 1, 0.9f));
        auto* grow = ring->AddComponent<TweenAnimation>();
        grow->from = Vector3(0.3f, 0.3f, 1);
        grow->to = Vector3(1.4f + 0.25f * tier, 1.4f + 0.25f * tier, 1);
        grow->duration = 0.3f;
        grow->ease = Ease::OutQuad;
        grow->playOnStart = true;
        grow->fadeSprite = true;
        grow->fadeFrom = 0.9f;
        grow->fadeTo = 0;
        // Starts the ring at no size, so it cannot show at full scale before the tween takes hold
        // at 0.3.
        ring->transform.localScale = {0, 0, 1};
        vfx->mergeEffect.emplace_back(e);
    }
    GameObject* fail = GameObject::Create("GameFailEffect", effects);
    AddSprite(fail, Kit::Art("ui/ring.svg", {1, 1}), kEffectOrder, Color::FromHex(0xE8484F, 0.9f));
    auto* pulse = fail->AddComponent<TweenAnimation>();
    pulse->from = Vector3(3.2f, 3.2f, 1);
    pulse->to = Vector3(4.6f, 4.6f, 1);
    // It beats for a few seconds, long enough to point out the candy as the result panel
    // comes up, then stands: a panel left open costs nothing to show.
    pulse->duration = 0.35f;
    pulse->loops = 7;
    pulse->yoyo = true;
    pulse->realtime = true;
    pulse->playOnStart = true;
    vfx->GameFailEffect = fail;

    // Makes one power-up burst whose particles grow from 0.5 to 0.9 while they fade to clear. The
    // templates hang under the inactive parent like the others.
    auto makeBurst = [&](const std::string& name, const std::string& art, Color color,
                         float gravity, int count) {
        GameObject* e = GameObject::Create(name, effects);
        auto* burst = e->AddComponent<ParticleBurst>();
        burst->sprite = Kit::Art(art, {1, 1}, 128, 128);
        burst->color = color;
        burst->endColor = Color(1, 1, 1, 0);
        burst->count = count;
        burst->gravity = gravity;
        burst->startSize = 0.5f;
        burst->endSize = 0.9f;
        burst->lifetime = 0.6f;
        burst->sortingOrder = kEffectOrder;
        // A copy removes itself when its particles are done, so whoever spawns it need not keep
        // track of it.
        burst->destroyWhenDone = true;
        return e;
    };
    // The first two use negative gravity, opposite in sign to the merge bursts, and the third a
    // positive one, so the clearing sparks move the other way from the smoke and the enlarging
    // sparks.
    vfx->powerup1 = makeBurst("RemoveEffect", "ui/smoke.svg", Color(1, 1, 1, 0.9f), -0.5f, 12);
    vfx->powerup2 = makeBurst("EnlargeEffect", "ui/spark.svg", Color::FromHex(0xFFE27A), -2.5f, 22);
    vfx->powerup3 = makeBurst("ClearEffect", "ui/spark.svg", Color::FromHex(0xFFB3D1), 2, 10);
    return vfx;
}

// Gives effects and music an audio source each, on child objects, so the looping music and the
// short sounds do not share a channel or its settings.
SFXController* BuildSound(GameObject* holder) {
    const GameSounds& sounds = GetGameSounds();
    auto* sfx = holder->AddComponent<SFXController>();
    GameObject* effects = GameObject::Create("EffectsChannel", holder);
    sfx->soundAudioSource = effects->AddComponent<AudioSource>();
    GameObject* music = GameObject::Create("MusicChannel", holder);
    auto* musicSource = music->AddComponent<AudioSource>();
    // Its clip comes from GameMusic() as the scene wakes (see SFXController).
    musicSource->loop = true;
    musicSource->playOnAwake = true;
    sfx->musicAudioSource = musicSource;
    // Copies eight merge sounds in order, so the position in mergeSound is the position in the
    // sound table, which must hold at least eight.
    for (int i = 0; i < 8; ++i) sfx->mergeSound.push_back(sounds.merge[i]);
    sfx->clickBackSound = sounds.clickBack;
    sfx->clickSound = sounds.click;
    sfx->ballreleaseSound = sounds.ballRelease;
    sfx->gameCompleteSound = sounds.gameComplete;
    sfx->highScoreSound = sounds.highScore;
    sfx->usePowerUp = sounds.usePowerUp;
    sfx->addCandy = sounds.addCandy;
    sfx->powerUp1Consumed = sounds.powerUp1Consumed;
    sfx->powerUp2Consumed = sounds.powerUp2Consumed;
    sfx->powerUp3Consumed = sounds.powerUp3Consumed;
    sfx->groundHit = sounds.groundHit;
    return sfx;
}

}  // namespace

// Builds one play scene for the given mode: the board first, then the controllers on one manager
// object, then the HUD. Components are added in wake order and linked by plain pointers as soon as
// both ends exist, so moving a block can change behaviour as well as break a link.
void BuildPlayScene(Scene&, GameMode mode) {
    BuildRunServices();
    // First of the scene, so it seeds the game and starts its clock before anything wakes.
    auto* recorder = GameObject::Create("Recorder")->AddComponent<GameRecorder>();
    Board board;
    BuildBoard(board, mode);

    // The controllers, in the order they must wake: the game controller saves the menu's
    // pack choice before the pack controller reads it, and the candy table exists before
    // the pack dresses it.
    GameObject* manager = GameObject::Create("GameManager");
    auto* game = manager->AddComponent<GameController>();
    auto* factors = manager->AddComponent<FactorController>();
    factors->sprites = Kit::CandyPack("classic", {kCandyDiameter, kCandyDiameter});
    // Effects and sound go on the manager itself. The sound must be built before the game
    // controller's music is set below, since that looks up SFXController on this object.
    BuildEffects(manager);
    BuildSound(manager);
    auto* ui = manager->AddComponent<UIController>();

    auto* packs = manager->AddComponent<CandiesPackController>();
    // The list order is the pack's index, so keep classic first and append new packs. Classic is
    // also what the templates wear when they are built.
    for (const char* name : {"classic", "planets", "contrast"}) {
        auto pack = std::make_shared<CandiesPackSprites>();
        pack->AllSprites = Kit::CandyPack(name, {kCandyDiameter, kCandyDiameter});
        packs->AllPacks.push_back(pack);
    }
    // These are the renderers of the templates, not of candies in play, so a sprite set through
    // them is carried by the clones made later.
    for (GameObject* t : board.candyTemplates)
        packs->InGameRenderers.emplace_back(t->GetComponent<SpriteRenderer>());

    auto* emitter = board.emitter->AddComponent<EmitterController>();
    emitter->gameMode = mode;
    // Index 0 must be a valid candy, because PlaceCandy clones it for any value.
    for (GameObject* t : board.candyTemplates) emitter->Prefab.emplace_back(t);
    emitter->Line = board.line;
    emitter->AllActiveCircles = board.allActive;
    emitter->mainContainer = board.container;
    emitter->gamefailThreshold = board.threshold;
    // The dropper gets its own copy: ten 2s, eight 4s and six 8s, in the same order as Prefab.
    emitter->AvailablesCount = kStartingStock;
    emitter->candiesPackController = packs;

    game->AllActiveContainer = board.allActive;
    game->candiesPackController = packs;
    game->ObstacleContainer = board.obstacles;
    game->uiController = ui;
    if (auto* sfx = manager->GetComponent<SFXController>())
        game->backgroundMusic = sfx->musicAudioSource;

    // Added after the dropper, so in the frame of a pick the dropper (still off) has already
    // had its turn and does not take the tap that ends the pick for a drop.
    auto* powerUpBoard = manager->AddComponent<ContainerController>();
    powerUpBoard->AllActiveCircles = board.allActive;
    // The recorder was created before the board existed, so this link can be made no earlier than
    // here.
    recorder->board = powerUpBoard;
    auto* powerUps = manager->AddComponent<PowerUpController>();
    powerUps->containerController = powerUpBoard;
    ui->powerUpController = powerUps;

    // "+N" over every merge that scores.
    auto* pops = manager->AddComponent<ScorePopController>();
    // Here the template itself is switched off, with no inactive parent above it, so it stays out
    // of sight at the root of the scene.
    GameObject* pop = GameObject::Create("ScorePop");
    auto* popText = pop->AddComponent<WorldText>();
    popText->fontSize = 0.62f;
    popText->boxSize = {3, 1};
    popText->color = Color::FromHex(0xFFE27A);
    popText->outlineWidth = 0.07f;
    popText->outlineColor = Palette::Cocoa;
    // Order 52 puts the number above the merge particles at 50 and their rings at 49.
    popText->sortingOrder = kEffectOrder + 2;
    pop->SetActive(false);
    pops->popPrefab = pop;

    auto* keys = manager->AddComponent<PlayKeys>();
    keys->emitter = emitter;
    keys->game = game;
    keys->settings = ui;

    auto* flyText = manager->AddComponent<AnimateTextToScore>();
    flyText->mainCamera = board.camera;
    // Comes last because it fills fields of the components passed in, so all of them have to be on
    // their objects by now.
    BuildPlayHud(mode, game, ui, emitter, packs, flyText, powerUpBoard, powerUps);
}

// Hooks the replay and daily starters into the application and ties each scene name to its mode.
// The builders are stored as callbacks, so no scene is built by this call.
void RegisterPlayScenes() {
    Application::replayStarter = [](const std::string& text, std::string& error) {
        GameRecording recording;
        // When the text does not parse, the caller gets an empty result and the reason through
        // error, and no playback is queued.
        if (!GameRecording::Parse(text, recording, error)) return std::string();
        return GameRecorder::PlayNext(recording);
    };
    Application::replayPlaying = [] { return GameRecorder::PlaybackRunning(); };
    Application::dailyStarter = [](const std::string& date) {
        // TargetName is static and outlives a scene, so it is cleared before the daily run is
        // queued; otherwise a value from an earlier run would still be there.
        GameController::TargetName.clear();
        GameRecorder::PlayDailyNext(date);
        return std::string(SceneName::FreeMode);
    };
    SceneManager::RegisterScene(SceneName::FreeMode,
                                [](Scene& s) { BuildPlayScene(s, GameMode::FreeStyle); });
    SceneManager::RegisterScene(SceneName::TimeBased,
                                [](Scene& s) { BuildPlayScene(s, GameMode::TimeChallenge); });
    SceneManager::RegisterScene(SceneName::Levels,
                                [](Scene& s) { BuildPlayScene(s, GameMode::Stages); });
}

// Puts a candy of any value straight into the jar by cloning the 2 and redressing it with the
// right name, scale, picture and label. It returns null when there is no dropper or its first
// template is missing, so callers must check.
GameObject* PlaceCandy(int value, Vector2 at) {
    EmitterController* emitter = EmitterController::Instance.get();
    if (!emitter || emitter->Prefab.empty() || !emitter->Prefab[0]) return nullptr;
    GameObject* candy =
        Instantiate(emitter->Prefab[0].get(), Vector3(at), 0, emitter->AllActiveCircles.get(), 1);
    candy->name = CandyName(value);
    // Replaces the scale of the cloned 2. The label and marker are children and follow along.
    const float s = FactorController::GetScaleFactor(value);
    candy->transform.localScale = {s, s, s};
    // Without a FactorController, or when it has no sprite for the value, the clone keeps the
    // picture of its template.
    if (FactorController::Instance) {
        if (auto sprite = FactorController::Instance->GetSpriteFactor(value))
            candy->GetComponent<SpriteRenderer>()->sprite = sprite;
    }
    // Relies on BuildBoard creating the label as the candy's first child.
    if (GameObject* label = candy->GetChild(0)) {
        if (auto* t = label->GetComponent<WorldText>()) t->text = CandyName(value);
    }
    // The candy did not come through the dropper, so it is marked as already in the jar, with the
    // current game time as its time stamp.
    if (auto* watch = candy->GetComponent<CollisionDetection>()) {
        watch->isInContainer = true;
        watch->timeElapsed = static_cast<float>(Time::time);
    }
    return candy;
}
