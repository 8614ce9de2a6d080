// A button of the game's own kind as the framework's popups use it: click handlers added and removed by
// id, and the click itself. The game's button (ui/CustomButton) implements it; the framework only
// subscribes to it.
#pragma once

#include <functional>

#include "engine/core/Component.h"

namespace farm {

class GameButton : public engine::Component {
public:
    // Returns an id for RemoveClickHandler. Handlers run in the order they were added, once per click.
    virtual int AddClickHandler(std::function<void()> handler) = 0;
    virtual void RemoveClickHandler(int id) = 0;
    // The click, as a release of a press on the button gives it.
    virtual void OnClick() = 0;
};

}  // namespace farm
