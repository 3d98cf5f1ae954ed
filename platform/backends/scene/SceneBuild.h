#pragma once
#include "platform/backends/scene/SceneDocs.h"
#include "platform/core/World.h"
#include "platform/services/Resources.h"

namespace zy::scenefile {

// Creates the objects and components of plan in world with their values, then resolves the
// references. Adds a problem for each value that does not fit; true when none was added. With
// `lookups`, also checks the objects each component declares it finds and adds what is wrong there.
bool buildPlan(const ScenePlan& plan, World& world, Resources& resources, Problems& problems,
               Problems* lookups = nullptr);

}  // namespace zy::scenefile
