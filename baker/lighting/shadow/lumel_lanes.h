#pragma once

// The light of one light on the lumels of one receiver, four lumels at a time: the
// same steps as the lumel-by-lumel loop of light_transfer.cpp, each lane rounded as
// the scalar step is (SSE2 arithmetic is the scalar arithmetic, lane by lane, and no
// lane's result depends on another's). Most lumels a light reaches lie in the shadow
// of a patch that hid one of the lumels before them, so the last two such patches are
// asked about four lumels at once too.

#include <cstddef>
#include <cstdint>

#if !defined(__SSE2__)
#error "the light transfer needs SSE2"
#endif
#include <immintrin.h>

#include "baker/lighting/light_transfer.h"
#include "baker/lighting/patches.h"

namespace baker {

namespace lanes_detail {

struct Lanes {
  __m128 x, y, z;
};

inline __m128 Dot(const Lanes& a, Vec3 b) {
  return _mm_add_ps(
      _mm_add_ps(_mm_mul_ps(a.x, _mm_set1_ps(b.x)), _mm_mul_ps(a.y, _mm_set1_ps(b.y))),
      _mm_mul_ps(a.z, _mm_set1_ps(b.z)));
}

// SegmentBlocked(d, occluder) in each lane: all ones where it holds.
inline __m128 SegmentBlockedLanes(const Lanes& d, const ShadowPlanes& occluder) {
  const __m128 distance = _mm_set1_ps(occluder.lightDistance);
  const __m128 lightSide = _mm_xor_ps(distance, _mm_set1_ps(-0.0f));
  const __m128 pointSide = _mm_sub_ps(Dot(d, occluder.lightNormal), distance);
  const __m128 t = _mm_div_ps(lightSide, _mm_sub_ps(lightSide, pointSide));
  // Ordered comparisons: a t that is not a number blocks nothing.
  __m128 blocked =
      _mm_and_ps(_mm_cmpge_ps(t, _mm_setzero_ps()), _mm_cmplt_ps(t, _mm_set1_ps(1.0f)));
  for (int k = 0; k < occluder.cornerCount; ++k) {
    blocked = _mm_and_ps(blocked, _mm_cmpnlt_ps(Dot(d, occluder.edgeNormals[k]), _mm_setzero_ps()));
  }
  return blocked;
}

}  // namespace lanes_detail

// The light of one light on count samples that share normal, four at a time, as the
// scalar loop takes them one by one: a Sample holds its position first and may be
// read 16 bytes from its start (a Lumel, a SamplePoint). takesShadows: whether other
// patches are asked at all; likely(0) and likely(1) name patches other than the
// receiver that are worth asking first (or nullptr), and blocked(index, d, asked)
// tells whether another patch blocks the segment from the light to the light + d of
// sample index, given that the two patches of asked (or nullptr) do not. For every sample that the
// range and facing steps keep, in order, apply(index, lit, red, green, blue) receives whether it is
// lit (bright enough and not blocked) and, if so, its contribution.
template <class Sample, class Likely, class Blocked, class Apply>
void LightSamplesInLanes(const BakeLight& light, bool takesShadows, const Sample* samples,
                         std::size_t count, Vec3 normal, const Likely& likely,
                         const Blocked& blocked, const Apply& apply) {
  using namespace lanes_detail;
  const bool directed = (light.kindBits & kDirectedTerm) != 0;
  const bool point = (light.kindBits & kPointTerm) != 0;
  const __m128 zero = _mm_setzero_ps();
  for (std::size_t first = 0; first < count; first += 4) {
    const std::size_t used = count - first < 4 ? count - first : 4;
    // Positions transposed into lanes; lanes beyond the samples repeat the last one
    // and are never used.
    __m128 px = _mm_loadu_ps(&samples[first].position.x);
    __m128 py = _mm_loadu_ps(&samples[first + (used > 1 ? 1 : 0)].position.x);
    __m128 pz = _mm_loadu_ps(&samples[first + (used > 2 ? 2 : used - 1)].position.x);
    __m128 pw = _mm_loadu_ps(&samples[first + (used > 3 ? 3 : used - 1)].position.x);
    _MM_TRANSPOSE4_PS(px, py, pz, pw);
    const Lanes d{_mm_sub_ps(px, _mm_set1_ps(light.position.x)),
                  _mm_sub_ps(py, _mm_set1_ps(light.position.y)),
                  _mm_sub_ps(pz, _mm_set1_ps(light.position.z))};
    const __m128 d2 =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(d.x, d.x), _mm_mul_ps(d.y, d.y)), _mm_mul_ps(d.z, d.z));
    // The scalar loop skips a lumel when a test holds; a lane stays while its test
    // fails, which a value that is not a number also does there.
    __m128 reached = _mm_cmpngt_ps(d2, _mm_set1_ps(kRangeSquared));
    if (_mm_movemask_ps(reached) == 0) continue;
    const __m128 k = _mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(d2));
    const Lanes u{_mm_mul_ps(d.x, k), _mm_mul_ps(d.y, k), _mm_mul_ps(d.z, k)};
    const __m128 t = Dot(u, normal);
    __m128 strength = zero;  // the float part of the intensity
    if (directed) {
      const __m128 s = Dot(u, light.direction);
      const __m128 st = _mm_mul_ps(s, t);
      reached = _mm_and_ps(reached, _mm_and_ps(_mm_cmpnlt_ps(s, zero), _mm_cmpnle_ps(st, zero)));
      strength = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(st, _mm_set1_ps(light.directedIntensity)), k), k);
    }
    if (point) {
      reached = _mm_and_ps(reached, _mm_cmpnlt_ps(t, zero));
      strength = _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(light.pointIntensity), k), k);
    }
    const int reachedLanes = _mm_movemask_ps(reached) & ((1 << used) - 1);
    if (reachedLanes == 0) continue;

    // A lumel that a patch hides takes no light, bright or not: the patches that hid
    // the last lumels are asked first, and four lumels they all hide need no
    // intensity.
    int hiddenLanes = 0;
    const ShadowPlanes* asked[2] = {nullptr, nullptr};
    if (takesShadows) {
      for (int which = 0; which < 2 && hiddenLanes != reachedLanes; ++which) {
        asked[which] = likely(which);
        if (asked[which] != nullptr) {
          hiddenLanes |= _mm_movemask_ps(SegmentBlockedLanes(d, *asked[which])) & reachedLanes;
        }
      }
    }
    const auto takeNoLight = [&] {
      for (std::size_t lane = 0; lane < used; ++lane) {
        if ((reachedLanes & (1 << lane)) != 0) apply(first + lane, false, 0.0, 0.0, 0.0);
      }
    };
    if (hiddenLanes == reachedLanes) {
      takeNoLight();
      continue;
    }

    // The intensity and the contribution in double, two lanes at a time.
    const __m128d scale = _mm_set1_pd(point ? kPointFactor : kDirectedFactor);
    const __m128d red = _mm_set1_pd(light.colour.red);
    const __m128d green = _mm_set1_pd(light.colour.green);
    const __m128d blue = _mm_set1_pd(light.colour.blue);
    const __m128d factor = _mm_set1_pd(kColourFactor);
    alignas(16) double contribution[3][4];
    int brightLanes = 0;
    for (int half = 0; half < 2; ++half) {
      const __m128 part = half == 0 ? strength : _mm_movehl_ps(strength, strength);
      const __m128d intensity = _mm_mul_pd(_mm_cvtps_pd(part), scale);
      const __m128d r = _mm_mul_pd(_mm_mul_pd(intensity, red), factor);
      const __m128d g = _mm_mul_pd(_mm_mul_pd(intensity, green), factor);
      const __m128d b = _mm_mul_pd(_mm_mul_pd(intensity, blue), factor);
      _mm_store_pd(contribution[0] + 2 * half, r);
      _mm_store_pd(contribution[1] + 2 * half, g);
      _mm_store_pd(contribution[2] + 2 * half, b);
      const __m128d sum = _mm_add_pd(_mm_add_pd(r, g), b);
      brightLanes |= _mm_movemask_pd(_mm_cmpnlt_pd(sum, _mm_set1_pd(kContributionCut)))
                     << (2 * half);
    }
    brightLanes &= reachedLanes;
    if ((brightLanes & ~hiddenLanes) == 0) {
      takeNoLight();
      continue;
    }
    alignas(16) float dLanes[3][4];
    _mm_store_ps(dLanes[0], d.x);
    _mm_store_ps(dLanes[1], d.y);
    _mm_store_ps(dLanes[2], d.z);
    for (std::size_t lane = 0; lane < used; ++lane) {
      const int bit = 1 << lane;
      if ((reachedLanes & bit) == 0) continue;
      const bool lit = (brightLanes & bit) != 0 &&
                       !(takesShadows &&
                         ((hiddenLanes & bit) != 0 ||
                          blocked(first + lane,
                                  Vec3{dLanes[0][lane], dLanes[1][lane], dLanes[2][lane]}, asked)));
      apply(first + lane, lit, contribution[0][lane], contribution[1][lane], contribution[2][lane]);
    }
  }
}

// Lights receiver, every lumel of which has normal (its plane normal), as the scalar
// loop does (LightSamplesInLanes over its lumels).
template <class Likely, class Blocked>
void LightReceiverInLanes(const BakeLight& light, Patch& receiver, Vec3 normal,
                          const Likely& likely, const Blocked& blocked) {
  Lumel* const lumels = receiver.lumels.begin();
  const bool takesShadows = (receiver.faceFlags & kNoShadowsFlag) == 0;
  const auto blockedLumel = [&blocked](std::size_t, Vec3 d, const ShadowPlanes* const(&asked)[2]) {
    return blocked(d, asked);
  };
  LightSamplesInLanes(light, takesShadows, lumels, receiver.lumels.size(), normal, likely,
                      blockedLumel,
                      [lumels](std::size_t index, bool lit, double red, double green, double blue) {
                        Lumel& lumel = lumels[index];
                        lumel.lit = lit ? 1 : 0;
                        if (lit) {
                          // The sum is taken in double and rounded once, to the lumel's
                          // float.
                          lumel.colour.red = static_cast<float>(lumel.colour.red + red);
                          lumel.colour.green = static_cast<float>(lumel.colour.green + green);
                          lumel.colour.blue = static_cast<float>(lumel.colour.blue + blue);
                        }
                      });
}

}  // namespace baker
