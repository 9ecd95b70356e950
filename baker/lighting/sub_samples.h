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

// The parts of both: the coordinate of sub-sample p of lumel i along an edge, and,
// for four corners, a coordinate moved into [inset, length - inset].
inline double SubSampleCoordinate(std::int32_t i, int p, int k) {
  return (i - 1) + (p + 0.5) / k - 0.5;
}
inline double InsetCoordinate(double value, double length) {
  if (length < 2.0 * kFaceInset) return length / 2.0;
  const double lowest = kFaceInset;
  const double highest = length - kFaceInset;
  return value < lowest ? lowest : (value > highest ? highest : value);
}

// Calls at(position) for every sub-sample (k at most 4 a side) of a width x height
// grid, lumel by lumel (row by row) and within each lumel in sub-sample order: the
// positions SubSamplePosition gives, with the steps of each column shared by its
// rows.
template <class At>
void ForEachSubSample(const FaceFrame& frame, std::int32_t width, std::int32_t height, int k,
                      const At& at) {
  if (frame.cornerCount == 3) {
    for (std::int32_t j = 0; j < height; ++j) {
      for (std::int32_t i = 0; i < width; ++i) {
        for (int q = 0; q < k; ++q) {
          for (int p = 0; p < k; ++p) at(SubSamplePosition(frame, i, j, p, q, k));
        }
      }
    }
    return;
  }
  // corner + s stepA by sub-sample column, then + t stepB: the sums of MovedOntoFace,
  // in its order.
  double along[4][3];
  const Vec3& c = frame.corner;
  for (std::int32_t j = 0; j < height; ++j) {
    for (std::int32_t i = 0; i < width; ++i) {
      for (int p = 0; p < k; ++p) {
        const double s = InsetCoordinate(SubSampleCoordinate(i, p, k), frame.a);
        along[p][0] = c.x + s * frame.stepA.x;
        along[p][1] = c.y + s * frame.stepA.y;
        along[p][2] = c.z + s * frame.stepA.z;
      }
      for (int q = 0; q < k; ++q) {
        const double t = InsetCoordinate(SubSampleCoordinate(j, q, k), frame.b);
        const double across[3] = {t * frame.stepB.x, t * frame.stepB.y, t * frame.stepB.z};
        for (int p = 0; p < k; ++p) {
          at(Vec3{static_cast<float>(along[p][0] + across[0]),
                  static_cast<float>(along[p][1] + across[1]),
                  static_cast<float>(along[p][2] + across[2])});
        }
      }
    }
  }
}

// For a face of four corners, the sub-samples' positions at the four extremes of
// their coordinates, worked out as ForEachSubSample works them out. Each coordinate of
// a position is there a sum in double of terms that each move one way with s or with
// t, rounded once to float, so it never goes back as s or t grows: the box of the
// four is the box of every sub-sample. False, with nothing known, for three corners
// or when an extreme is not finite (a non-finite sample must be found one by one).
bool SubSampleExtremes(const FaceFrame& frame, std::int32_t width, std::int32_t height, int k,
                       Vec3 (&extremes)[4]);

}  // namespace baker
