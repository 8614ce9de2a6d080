#include "monetization/AdsManager.h"

#include "framework/AdActivity.h"
#include "framework/GameManagerBase.h"
#include "framework/GenericSaveBase.h"
#include "engine/reflect/Builder.h"

namespace farm {

AdsManager* AdsManager::_instance = nullptr;

AdsManager::~AdsManager() {
    AdActivity::ClearProvider(this);
    if (_instance == this) _instance = nullptr;
}

void AdsManager::Awake() {
    _instance = this;
    AdActivity::SetProvider(this, [this] { return IsInAd(); });
}

void AdsManager::OnDestroy() {
    AdActivity::ClearProvider(this);
    if (_instance == this) _instance = nullptr;
}

void AdsManager::RefreshBannerDisplay() {
    GameManagerBase* manager = GameManagerBase::Instance();
    GenericSaveBase* save = manager ? manager->GetSave() : nullptr;
    _bannerShown = manager && manager->UseBanners && (!save || save->ShowAds);
}

namespace {
const auto ADS_MANAGER =
    engine::reflect::Class<AdsManager>("AdsManager").Base<engine::Component>().Property("IsInAd", &AdsManager::IsInAd);
}  // namespace

}  // namespace farm
