#pragma once

// Morphing: the morph-base objects' shapes blended between their targets.

namespace converter {

struct SceneStore;

// Sets the morphed positions of the morph-base objects at a frame. A base starts
// from its own shape; a track holds its last target after its last key; a key that
// names no object, and a target with fewer vertices than its base, lend the base's
// own vertices.
void EvaluateMorph(SceneStore& store, float frame);

}  // namespace converter
