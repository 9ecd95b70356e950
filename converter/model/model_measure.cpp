/*
 * Measures the space a model takes over its frames and proposes a size for it. Each frame is built
 * in Count mode, which leaves scene coordinates in the vertices, and these widen one box shared by
 * all frames. The box gives the centre and original size, and the new size keeps its proportions.
 * MeasureHasExtent then tells whether a measure can be used for scaling.
 */
#include <algorithm>
#include <cmath>

#include "converter/model/model_builder.h"
#include "converter/reader/scene_store.h"

namespace converter {

namespace {

// The largest extent brought into 100 to 200 by halving or doubling; e must be
// positive and finite.
float ProposedExtent(float e) {
  // 850 goes through 425 and 212.5 to 106.25, and 30 goes through 60 to 120. Zero or infinity
  // would never leave the loops, so the caller rules them out.
  float g = e;
  while (g > 200.0f) g *= 0.5f;
  while (g < 100.0f) g *= 2.0f;
  return g;
}

}  // namespace

ModelMeasure MeasureModel(const ModelBuilder& builder, std::uint32_t framesToUse) {
  const SceneStore& store = builder.store;
  // Z starts ten times wider than X and Y.
  float boundsMin[3] = {1.0e7f, 1.0e7f, 1.0e8f};
  // The box starts inside out, so that the first vertex sets both sides. If it is still inside out
  // at the end, no vertex was seen.
  float boundsMax[3] = {-1.0e7f, -1.0e7f, -1.0e8f};

  const std::uint32_t frames = std::min(framesToUse, kMaxModelFrames);
  for (std::uint32_t f = 0; f < frames; ++f) {
    (void)BuildFrame(builder, static_cast<float>(f), BuildMode::Count, nullptr, nullptr, nullptr);
    // Must read the vertices before the next build overwrites them. Objects are tested anew for
    // each frame, since one hidden now may be shown later.
    for (int i = 0; i < store.objectCount; ++i) {
      const SceneObject& object = *store.objects[static_cast<std::size_t>(i)];
      if (!IsOutputObject(builder, object)) continue;
      for (std::int32_t v = 0; v < object.vertexCount; ++v) {
        const double* world = object.vertices[static_cast<std::size_t>(v)].world;
        for (int axis = 0; axis < 3; ++axis) {
          if (boundsMin[axis] > world[axis]) boundsMin[axis] = static_cast<float>(world[axis]);
          if (boundsMax[axis] < world[axis]) boundsMax[axis] = static_cast<float>(world[axis]);
        }
      }
    }
  }

  ModelMeasure measure{};
  for (int axis = 0; axis < 3; ++axis) {
    // No output vertex in any measured frame: nothing to measure.
    if (!(boundsMin[axis] <= boundsMax[axis])) return measure;
  }
  float e = 0.0f;
  for (int axis = 0; axis < 3; ++axis) {
    measure.boundsMin[axis] = boundsMin[axis];
    measure.boundsMax[axis] = boundsMax[axis];
    measure.centre[axis] =
        static_cast<float>((double{boundsMin[axis]} + double{boundsMax[axis]}) * 0.5);
    measure.originalSize[axis] =
        static_cast<float>(double{boundsMax[axis]} - double{boundsMin[axis]});
    // One largest extent serves all three axes; a factor for each axis would distort the model.
    e = std::max(e, measure.originalSize[axis]);
  }
  // Every vertex in one point, or sizes beyond float: no size to propose.
  if (!(e > 0.0f) || !std::isfinite(e)) return measure;
  const float g = ProposedExtent(e);
  for (int axis = 0; axis < 3; ++axis) {
    // Sizes 850, 425 and 0 with g = 106.25 give 106.25, 53.125 and 0.
    measure.newSize[axis] = static_cast<float>(double{measure.originalSize[axis]} * g / e);
  }
  return measure;
}

bool MeasureHasExtent(const ModelMeasure& measure) {
  float largest = 0.0f;
  for (int axis = 0; axis < 3; ++axis) {
    // The centre is tested too, because each written vertex has it subtracted; one value that is
    // not finite would spoil the whole axis.
    if (!std::isfinite(measure.newSize[axis]) || !std::isfinite(measure.originalSize[axis]) ||
        !std::isfinite(measure.centre[axis]) || measure.newSize[axis] < 0.0f ||
        measure.originalSize[axis] < 0.0f) {
      return false;
    }
    largest = std::max(largest, measure.newSize[axis]);
  }
  // One axis with a positive size is enough, so a flat model passes.
  return largest > 0.0f;
}

}  // namespace converter
