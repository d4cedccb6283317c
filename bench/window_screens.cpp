// The game as its window runs it (the same command line as sugarfall), with one more scene
// for measuring a window at rest on a result panel: JarFull is free play with a candy held
// still above the line, so the jar overflows a second in and the "Jar full!" panel stays.
// bench/window_cpu.sh measures what each screen costs per second.
#include "merge/collision_detection.h"
#include "platform/host/program.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/scene.h"
#include "prefs_sound/game_sounds.h"
#include "rules/game_mode.h"
#include "scenes/all_scenes.h"
#include "scenes/play_scene.h"

namespace {
class HoldAboveTheLine : public Component {
  public:
    void Start() override {
        GameObject* candy = PlaceCandy(8, {-2.2f, PlayLayout::kOverflowY + 0.8f});
        if (auto* body = candy ? candy->GetComponent<Rigidbody2D>() : nullptr)
            body->SetBodyType(RigidbodyType2D::Kinematic);
    }
};
}  // namespace

int main(int argc, char** argv) {
    RegisterAllScenes();
    SceneManager::RegisterScene("JarFull", [](Scene& scene) {
        BuildPlayScene(scene, GameMode::FreeStyle);
        GameObject::Create("HoldAboveTheLine")->AddComponent<HoldAboveTheLine>();
    });
    return RunProgram(
        argc, argv, [] { PrepareGameSounds(); }, ProgramEnd::EndProcess);
}
