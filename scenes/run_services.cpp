// The run's services, created before anything else of a scene.
#include "scenes/run_services.h"

#include "ads/ads_manager.h"
#include "ads/analytics_wrapper.h"
#include "localization/localization_manager.h"
#include "platform/scene/game_object.h"
#include "platform/services/ad_settings.h"
#include "scenes/dialog_template.h"

// Gives each service a game object of its own and fills in the ad manager's unit ids from the
// run's AdSettings. The dialog template is built under the same object as AdsManager, so the two
// sit in one tree.
void BuildRunServices() {
    GameObject::Create("LocalizationManager")->AddComponent<LocalizationManager>();

    GameObject* adsObject = GameObject::Create("AdsManager");
    auto* ads = adsObject->AddComponent<AdsManager>();
    const AdSettings& units = AdSettings::Run();
    ads->rewardedVideoId = units.rewardedVideoUnit;
    ads->rewardedInterstitial = units.rewardedInterstitialUnit;
    ads->dialogBox = BuildDialogTemplate(adsObject);

    GameObject::Create("AnalyticsWrapper")->AddComponent<AnalyticsWrapper>();
}
