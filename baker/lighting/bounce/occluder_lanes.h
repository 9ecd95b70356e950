#pragma once

// The occluders of one pair of patches, four to a group, for the bounced light's
// shadow test: one segment is tested against four occluders at once with SSE2.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace baker {

// Four occluders side by side, lane by lane: the plane n.p = offset, and per edge the
// inward normal m within the plane with m.p >= edge inside. A lane without an
// occluder has n = 0 and offset 1 (no segment crosses it); a triangle's fourth edge
// has m = 0 and edge -1 (every point is inside it).
struct OccluderLanes {
  __m128 n[3];
  __m128 offset;
  __m128 m[4][3];
  __m128 edge[4];
};

// Occluders as OccluderGroups fills them.
struct OccluderShape {
  float normal[3];
  float offset;
  float inward[4][3];
  float edge[4];
};

// Groups of four from shapes, in their order.
inline void FillOccluderLanes(const std::vector<OccluderShape>& shapes,
                              std::vector<OccluderLanes>& lanes) {
  lanes.resize((shapes.size() + 3) / 4);
  for (std::size_t g = 0; g < lanes.size(); ++g) {
    alignas(16) float values[28][4];
    for (int lane = 0; lane < 4; ++lane) {
      const std::size_t i = 4 * g + static_cast<std::size_t>(lane);
      OccluderShape shape{{0.0f, 0.0f, 0.0f}, 1.0f, {}, {-1.0f, -1.0f, -1.0f, -1.0f}};
      if (i < shapes.size()) shape = shapes[i];
      for (int a = 0; a < 3; ++a) values[a][lane] = shape.normal[a];
      values[3][lane] = shape.offset;
      for (int k = 0; k < 4; ++k) {
        for (int a = 0; a < 3; ++a) values[4 + 3 * k + a][lane] = shape.inward[k][a];
        values[16 + k][lane] = shape.edge[k];
      }
    }
    OccluderLanes& group = lanes[g];
    for (int a = 0; a < 3; ++a) group.n[a] = _mm_load_ps(values[a]);
    group.offset = _mm_load_ps(values[3]);
    for (int k = 0; k < 4; ++k) {
      for (int a = 0; a < 3; ++a) group.m[k][a] = _mm_load_ps(values[4 + 3 * k + a]);
      group.edge[k] = _mm_load_ps(values[16 + k]);
    }
  }
}

// The occluders of group (bit k: lane k) that block the segment from x to y: it meets
// the occluder's plane at or after x and before y, on or inside its edges.
inline int GroupBlockers(const OccluderLanes& group, const float* x, const float* y) {
  const __m128 x0 = _mm_set1_ps(x[0]), x1 = _mm_set1_ps(x[1]), x2 = _mm_set1_ps(x[2]);
  const __m128 d0 = _mm_set1_ps(y[0] - x[0]), d1 = _mm_set1_ps(y[1] - x[1]),
               d2 = _mm_set1_ps(y[2] - x[2]);
  const auto dot = [](const __m128* v, __m128 a, __m128 b, __m128 c) {
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(v[0], a), _mm_mul_ps(v[1], b)), _mm_mul_ps(v[2], c));
  };
  const __m128 zero = _mm_setzero_ps();
  const __m128 a = _mm_sub_ps(dot(group.n, x0, x1, x2), group.offset);
  const __m128 along = dot(group.n, d0, d1, d2);  // b - a
  const __m128 b = _mm_add_ps(a, along);
  const __m128 crosses = _mm_or_ps(_mm_and_ps(_mm_cmpge_ps(a, zero), _mm_cmplt_ps(b, zero)),
                                   _mm_and_ps(_mm_cmple_ps(a, zero), _mm_cmpgt_ps(b, zero)));
  if (_mm_movemask_ps(crosses) == 0) return 0;
  const __m128 t = _mm_div_ps(a, _mm_sub_ps(a, b));
  __m128 inside = crosses;
  for (int k = 0; k < 4; ++k) {
    const __m128 at =
        _mm_add_ps(dot(group.m[k], x0, x1, x2), _mm_mul_ps(t, dot(group.m[k], d0, d1, d2)));
    inside = _mm_and_ps(inside, _mm_cmpge_ps(at, group.edge[k]));
  }
  return _mm_movemask_ps(inside);
}

// Occluders four to a group, with the group that blocked last: neighbouring segments
// are mostly blocked by the same occluders, so it is asked first. Which group asks
// first never changes the answer.
struct OccluderSet {
  std::vector<OccluderLanes> lanes;
  std::size_t lastBlocker = SIZE_MAX;

  void Fill(const std::vector<OccluderShape>& shapes) {
    FillOccluderLanes(shapes, lanes);
    lastBlocker = SIZE_MAX;
  }
  bool Empty() const { return lanes.empty(); }
  // Whether no occluder blocks the segment from from to to (three coordinates each),
  // leaving out occluder skip (its place among the shapes), if there is one.
  bool Open(const float* from, const float* to, std::size_t skip = SIZE_MAX) {
    const auto blocks = [&](std::size_t g) {
      int blockers = GroupBlockers(lanes[g], from, to);
      if (g == skip / 4) blockers &= ~(1 << (skip % 4));
      return blockers != 0;
    };
    if (lastBlocker != SIZE_MAX && blocks(lastBlocker)) return false;
    for (std::size_t g = 0; g < lanes.size(); ++g) {
      if (g != lastBlocker && blocks(g)) {
        lastBlocker = g;
        return false;
      }
    }
    return true;
  }
};

}  // namespace baker
