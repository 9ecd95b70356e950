#pragma once

// Receivers a light leaves as they are: patches whose every lumel the light transfer
// skips before it touches the lumel (see receiver_cull.cpp for why that is sure).

#include "baker/lighting/lighting.h"

// The lumel normal that every lumel of a patch shares, if they share one.
PatchTree::SharedNormal SharedNormalOf(const Patch& patch);

// True when, for every lumel in bounds (finite) whose normal is normal (shared), the
// light transfer skips the lumel before it writes anything: the lumel lies beyond the
// range, faces away from the light, or lies behind a directed light. False when that
// cannot be shown.
bool LightSkipsEveryLumel(const PatchTree::LumelBounds& bounds,
                          const PatchTree::SharedNormal& normal, const BakeLight& light);
