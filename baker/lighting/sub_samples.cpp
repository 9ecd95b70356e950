// Sub-samples of a lumel, moved onto its face.

#include "baker/lighting/sub_samples.h"

#include <algorithm>
#include <cmath>

namespace baker {

// Turns a patch into a two-edge coordinate frame and places sub-samples on its face. A sample goes
// from lumel and sub-sample indices to edge coordinates, is pulled inside the face in double
// precision, and is rounded to float once at the end. The extremes repeat the four-corner
// arithmetic, so their box matches the samples themselves.
FaceFrame FaceFrameOf(const Patch& patch) {
  FaceFrame frame;
  frame.corner = patch.corners[0];
  frame.cornerCount = patch.cornerCount;
  const Vec3 edgeA = Sub(patch.corners[1], patch.corners[0]);
  // With four corners the second edge ends at corner 3, since corner 2 lies diagonally across from
  // corner 0.
  const Vec3 edgeB = Sub(patch.corners[patch.cornerCount == 3 ? 2 : 3], patch.corners[0]);
  const GridEdge a = GridEdgeOf(edgeA);
  const GridEdge b = GridEdgeOf(edgeB);
  frame.stepA = a.step;
  frame.stepB = b.step;
  frame.a = a.lumels;
  frame.b = b.lumels;
  return frame;
}

Vec3 MovedOntoFace(const FaceFrame& frame, double s, double t) {
  if (frame.cornerCount == 3) {
    if (!(std::max(frame.a, frame.b) > 0.0)) return frame.corner;
    const double x = frame.a > 0.0 ? s / frame.a : 0.0;
    const double y = frame.b > 0.0 ? t / frame.b : 0.0;
    // With a = 10 and b = 5, least is 0.005: the outside point (12, 0) gets weights 0.005, 1.2 and
    // 0.005, and lands near (9.917, 0.021).
    const double least = kFaceInset / std::max(frame.a, frame.b);
    const double w0 = std::max(1.0 - x - y, least);
    const double w1 = std::max(x, least);
    const double w2 = std::max(y, least);
    const double sum = w0 + w1 + w2;
    s = w1 / sum * frame.a;
    t = w2 / sum * frame.b;
  } else {
    s = InsetCoordinate(s, frame.a);
    t = InsetCoordinate(t, frame.b);
  }
  const Vec3& c = frame.corner;
  // Keep this grouping, corner plus s term, then t term: ForEachSubSample adds in the same order,
  // and another could round differently.
  return {static_cast<float>(c.x + s * frame.stepA.x + t * frame.stepB.x),
          static_cast<float>(c.y + s * frame.stepA.y + t * frame.stepB.y),
          static_cast<float>(c.z + s * frame.stepA.z + t * frame.stepB.z)};
}

Vec3 SubSamplePosition(const FaceFrame& frame, std::int32_t i, std::int32_t j, int p, int q,
                       int k) {
  return MovedOntoFace(frame, SubSampleCoordinate(i, p, k), SubSampleCoordinate(j, q, k));
}

bool SubSampleExtremes(const FaceFrame& frame, std::int32_t width, std::int32_t height, int k,
                       Vec3 (&extremes)[4]) {
  // A triangle's weights share one sum, so s and t don't move independently there.
  if (frame.cornerCount == 3 || width < 1 || height < 1) return false;
  // The coordinates run from sub-sample 0 of lumel 0 to sub-sample k - 1 of the last
  // lumel; the inset is a clamp, which keeps their order.
  const double s[2] = {InsetCoordinate(SubSampleCoordinate(0, 0, k), frame.a),
                       InsetCoordinate(SubSampleCoordinate(width - 1, k - 1, k), frame.a)};
  const double t[2] = {InsetCoordinate(SubSampleCoordinate(0, 0, k), frame.b),
                       InsetCoordinate(SubSampleCoordinate(height - 1, k - 1, k), frame.b)};
  const Vec3& c = frame.corner;
  for (int e = 0; e < 4; ++e) {
    // Bit 0 of e picks the end of s, bit 1 that of t: e = 2 is lowest s, highest t.
    const double si = s[e & 1];
    const double tj = t[e >> 1];
    const double along[3] = {c.x + si * frame.stepA.x, c.y + si * frame.stepA.y,
                             c.z + si * frame.stepA.z};
    const double across[3] = {tj * frame.stepB.x, tj * frame.stepB.y, tj * frame.stepB.z};
    extremes[e] = {static_cast<float>(along[0] + across[0]),
                   static_cast<float>(along[1] + across[1]),
                   static_cast<float>(along[2] + across[2])};
    const Vec3& at = extremes[e];
    // On this return, entries after e are left unwritten.
    if (!std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(at.z)) return false;
  }
  return true;
}

}  // namespace baker
