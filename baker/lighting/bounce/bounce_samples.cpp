// Bounce samples: moved positions and the area each lumel stands for.

#include "baker/lighting/bounce/bounce_samples.h"

#include <algorithm>
#include <cmath>

#include "baker/lighting/parallel_for.h"

namespace baker {

namespace {

// Turns the lumels of all patches into samples for bounced light. A first pass gives each patch a
// range of sample indices, and a parallel pass then fills these ranges, moving each lumel into its
// face and storing the face area it stands for. That area is found in grid coordinates, by
// clipping the lumel's unit cell against a triangle or overlapping it with a rectangle, and is
// then scaled to world units.
struct Point2 {
  double s = 0.0;
  double t = 0.0;
};

// Keeps the part of polygon (at most 8 corners) where a s + b t <= c.
int ClipByHalfPlane(const Point2* in, int count, double a, double b, double c, Point2* out) {
  // The strict signs below let a corner exactly on the line through only once, as a kept corner.
  // With fp = -1 and fq = 3, f is 0.25. The caller must pass an out array other than in.
  int kept = 0;
  for (int k = 0; k < count; ++k) {
    const Point2& p = in[k];
    const Point2& q = in[(k + 1) % count];
    const double fp = a * p.s + b * p.t - c;
    const double fq = a * q.s + b * q.t - c;
    if (fp <= 0.0) out[kept++] = p;
    if ((fp < 0.0 && fq > 0.0) || (fp > 0.0 && fq < 0.0)) {
      const double f = fp / (fp - fq);
      out[kept++] = {p.s + f * (q.s - p.s), p.t + f * (q.t - p.t)};
    }
  }
  return kept;
}

// Shoelace sum; fabs makes either winding give the same area.
double PolygonArea(const Point2* corners, int count) {
  double twice = 0.0;
  for (int k = 0; k < count; ++k) {
    const Point2& p = corners[k];
    const Point2& q = corners[(k + 1) % count];
    twice += p.s * q.t - q.s * p.t;
  }
  return std::fabs(twice) / 2.0;
}

// Length shared by [low, high] and [0, length]: 1.5 to 2.5 against 2.2 gives 0.7.
double Overlap(double low, double high, double length) {
  return std::max(0.0, std::min(high, length) - std::max(low, 0.0));
}

}  // namespace

double CellWeight(const FaceFrame& frame, std::int32_t i, std::int32_t j) {
  // Written negated so that NaN sides also give 0.
  if (!(frame.a > 0.0) || !(frame.b > 0.0)) return 0.0;
  const double cellS = i - 1.5;
  const double cellT = j - 1.5;
  double inside = 0.0;
  if (frame.cornerCount == 3) {
    // The cell clipped to s >= 0, t >= 0 and s / a + t / b <= 1.
    Point2 cell[8] = {
        {cellS, cellT}, {cellS + 1, cellT}, {cellS + 1, cellT + 1}, {cellS, cellT + 1}};
    Point2 clipped[8];
    // Each clip of a convex polygon adds at most one corner, so 4 grow to at most 7 and fit the
    // arrays, which swap roles each time.
    int count = ClipByHalfPlane(cell, 4, -1.0, 0.0, 0.0, clipped);
    count = ClipByHalfPlane(clipped, count, 0.0, -1.0, 0.0, cell);
    count = ClipByHalfPlane(cell, count, 1.0 / frame.a, 1.0 / frame.b, 1.0, clipped);
    inside = count >= 3 ? PolygonArea(clipped, count) : 0.0;
  } else {
    inside = Overlap(cellS, cellS + 1, frame.a) * Overlap(cellT, cellT + 1, frame.b);
  }
  const Vec3& a = frame.stepA;
  const Vec3& b = frame.stepB;
  const double x = static_cast<double>(a.y) * b.z - static_cast<double>(a.z) * b.y;
  const double y = static_cast<double>(a.z) * b.x - static_cast<double>(a.x) * b.z;
  const double z = static_cast<double>(a.x) * b.y - static_cast<double>(a.y) * b.x;
  const double cellArea = std::sqrt(x * x + y * y + z * z);
  const double weight = inside * cellArea;
  return std::isfinite(weight) ? weight : 0.0;
}

BounceSamples MakeBounceSamples(PatchArray& patches) {
  BounceSamples samples;
  samples.first.resize(patches.size() + 1);
  std::size_t count = 0;
  for (std::size_t p = 0; p < patches.size(); ++p) {
    samples.first[p] = count;
    const Patch& patch = patches[p];
    const auto cells =
        static_cast<std::size_t>(patch.gridWidth) * static_cast<std::size_t>(patch.gridHeight);
    // The sign tests matter: -2 by -3 would wrap to 6 cells.
    if (patch.gridWidth > 0 && patch.gridHeight > 0 && patch.lumels.size() == cells) {
      count += cells;
    }
  }
  samples.first[patches.size()] = count;
  samples.lumels.resize(patches.size());
  // These pointers see the positions written below, but hold only while the patches' lumel storage
  // stays in place.
  for (std::size_t p = 0; p < patches.size(); ++p) samples.lumels[p] = patches[p].lumels.begin();
  samples.weight.resize(count);
  // Threads write only their own patches' ranges, so no lock is needed.
  ParallelFor(patches.size(), 64, [&](std::size_t begin, std::size_t end) {
    for (std::size_t p = begin; p < end; ++p) {
      Patch& patch = patches[p];
      std::size_t next = samples.first[p];
      if (next == samples.first[p + 1]) continue;
      const FaceFrame frame = FaceFrameOf(patch);
      for (std::int32_t j = 0; j < patch.gridHeight; ++j) {
        for (std::int32_t i = 0; i < patch.gridWidth; ++i) {
          patch.lumels[next - samples.first[p]].position = SubSamplePosition(frame, i, j, 0, 0, 1);
          samples.weight[next] = static_cast<float>(CellWeight(frame, i, j));
          ++next;
        }
      }
    }
  });
  return samples;
}

}  // namespace baker
