#pragma once

// The blocking box of an occluder prepared for a light (see blocking_box.cpp for why
// it holds every segment the occluder's shadow test reports blocked).

#include "baker/lighting/shadow/segment_box.h"
#include "baker/lighting/shadow/shadow_search.h"

namespace baker {

// The box, relative to the light, that holds a point of every segment from the light
// that SegmentBlocked reports blocked by occluder, for the light its planes were
// prepared for and any segment a lumel within range can give. Empty when the
// occluder can block no such segment; everything within reach of the light when
// nothing better can be said.
SegmentBox BlockingBox(const ShadowPlanes& occluder);

// True when the occluder's light-relative plane alone (lightNormal and
// lightDistance) makes its BlockingBox empty: the plane is out of reach of every
// segment, or the plane test never passes. Such an occluder needs no edge planes.
bool PlaneOutOfReach(const ShadowPlanes& occluder);

}  // namespace baker
