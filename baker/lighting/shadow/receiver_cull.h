#pragma once

// Receivers a light leaves as they are: patches whose every lumel the light transfer
// skips before it touches the lumel (see receiver_cull.cpp for why that is sure).

#include "baker/lighting/shadow/shadow_search.h"

namespace baker {

// True when the light transfer skips every lumel of patch, whose lumels bounds holds,
// before it writes anything: the lumel lies beyond the range, faces away from the
// light (known only when bounds.planeNormals), or lies behind a directed light. False
// when that cannot be shown.
bool LightSkipsEveryLumel(const Patch& patch, const PatchTree::LumelBounds& bounds,
                          const BakeLight& light);

}  // namespace baker
