#pragma once
// The rules every island template keeps: seven sections in gameplay order each with a barn, the final
// section's seven bridge parcels, every product of the island in its value table, parcels inside their
// section's X range and one per grid cell, unique producer names, a colour preset, a start on unlocked
// ground. The game checks a template before building any of it.

#include <string>

namespace farm {

class World;

// Empty when the template keeps every rule; else "<file>: <object path>: <rule>".
std::string CheckIslandTemplate(World& world, const std::string& file);

}  // namespace farm
