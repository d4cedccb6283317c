// The run's services, created before anything else of a scene.
#include "scenes/run_services.h"

#include "localization/localization_manager.h"
#include "platform/game_object.h"

void BuildRunServices() {
    GameObject::Create("LocalizationManager")->AddComponent<LocalizationManager>();
}
