// The mesh parts an enemy kind draws.
#pragma once

#include <string>

#include "qel/renderers/meshes.h"

namespace qel {

struct EnemySource;

// The mesh parts of a kind from "<folder><part>.wuxm": with the source's
// texture override, or giga_dammerl's cycling textures, or as stored.
MeshList enemyMeshes(const EnemySource& source, const std::string& folder, const std::string& part,
                     wux::video::GraphicContext& context);

}  // namespace qel
