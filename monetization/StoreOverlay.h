#pragma once
// The store's purchase sheet in the window (see StoreOverlay.cpp).

#include <functional>

#include "engine/core/Component.h"
#include "platform/Store.h"

namespace engine {
class Text;
class Transform;
}  // namespace engine

namespace farm {

class StoreOverlay : public engine::Component {
public:
    ENGINE_COMPONENT(StoreOverlay)
    // Puts the sheet over `canvas` and makes it the store's way of answering purchases; none headless.
    static StoreOverlay* Install(engine::Transform* canvas);
    void Build();
    void Ask(const platform::StoreProduct& product, std::function<void(platform::PurchaseOutcome)> answer);
    void Answer(platform::PurchaseOutcome outcome);
    void OnDestroy() override;

private:
    std::function<void(platform::PurchaseOutcome)> _answer;
    engine::Text* _title = nullptr;
    engine::Text* _price = nullptr;
};

}  // namespace farm
