/*
 * Holds the current configuration's pointer and clears it on that object's destruction.
 */
#include "framework/GameConfiguration.h"

namespace farm {

GameConfiguration* GameConfiguration::_current = nullptr;

GameConfiguration::~GameConfiguration() {
    if (_current == this) _current = nullptr;
}

}  // namespace farm
