#pragma once

// Sub-samples of a lumel for `solvane --extra K`: K x K points of the lumel's own cell,
// each moved onto its face, so that no sample lies outside the face or on a
// neighbour's plane.

#include <cstdint>

#include "baker/lighting/patches.h"
#include "baker/lighting/vec3.h"

namespace baker {

// --extra K: 0 bakes one sample at each lumel, as always; 1, 2 or 4 give each lumel K x
// K sub-samples moved onto its face.
constexpr int kNoExtra = 0;
constexpr bool ValidExtra(int k) {
  return k == 1 || k == 2 || k == 4;
}

// How far inside its edges a moved sample stays, in lumels (0.5 world units).
constexpr double kFaceInset = 0.05;

// A patch's grid in its own coordinates: the point (s, t) lies at corner + s stepA +
// t stepB, and the face covers s in [0, a], t in [0, b] (four corners) or s / a + t / b
// <= 1 (three corners). Lumel (i, j) sits at (i - 1, j - 1).
struct FaceFrame {
  Vec3 corner;
  Vec3 stepA;
  Vec3 stepB;
  double a = 0.0;
  double b = 0.0;
  std::int32_t cornerCount = 4;
};

// The frame the grid of patch was laid out by (the steps of CreatePatches).
FaceFrame FaceFrameOf(const Patch& patch);

// The point (s, t) of frame moved into its face shrunk by kFaceInset from every edge,
// worked out in double precision and rounded once to float. Four corners: s and t
// clamped to [inset, a - inset] (the middle, a / 2, when a < 2 inset; likewise t).
// Three corners: the barycentric weights (1 - s / a - t / b, s / a, t / b), each
// raised to at least inset / max(a, b) and divided by their sum. An edge of no length
// (a degenerate face) keeps its coordinate at 0.
Vec3 MovedOntoFace(const FaceFrame& frame, double s, double t);

// Where sub-sample (p, q), p, q < k, of lumel (i, j) lies: the point (i - 1 + (p +
// 0.5) / k - 0.5, j - 1 + (q + 0.5) / k - 0.5) moved onto the face. Each of the k x k
// sub-samples weighs 1 / k^2 of the lumel.
Vec3 SubSamplePosition(const FaceFrame& frame, std::int32_t i, std::int32_t j, int p, int q, int k);

}  // namespace baker
