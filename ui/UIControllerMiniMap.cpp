// The HUD and the mini-map: the farmer's stick leaves drags over the open map to the map, and the back key
// closes the map.

#include "ui/MiniMap.h"
#include "ui/UIController.h"

namespace farm {

bool UIController::IsPointerOverMiniMap() const {
    MiniMapController* map = MiniMapController::Instance();
    return map && map->IsPointerOverMiniMap();
}

bool UIController::CloseMiniMapWithBackButton() {
    MiniMapController* map = MiniMapController::Instance();
    if (!map || !map->IsActive()) return false;
    map->OnClick_Close();
    return true;
}

}  // namespace farm
