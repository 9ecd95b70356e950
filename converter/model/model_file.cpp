/*
 * Turns a loaded scene and its measure into a model file: one header, then a frame block for each
 * frame. The request and the face corners are checked before the file is opened, so a refused
 * request leaves the disk alone. The scale is derived from the measure once for the header's
 * bounds and once for the vertices, by the same function, so the two agree. Each frame is built
 * twice, first to count its vertices and then to write it, and only the final commit puts the new
 * model in place.
 */
#include "converter/model/model_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/host_file.h"
#include "converter/model/model_name.h"
#include "converter/reader/scene_store.h"

using common::AtomicFile;
using common::FileSystemPath;
using common::FindModelKind;
using common::HostPath;
using common::Status;

namespace converter {

namespace {

// Size in units of 10, rounded up, then up to an even number where asked.
std::int32_t CellCount(float size, bool even) {
  // A size of 95 gives 10 cells; 101 gives 11, or 12 where an even count is asked.
  const double cells = std::ceil(double{size} / 10.0);
  // NaN, negative and oversized values end as 0, since casting them to a 32-bit integer would be
  // undefined or meaningless.
  if (!(cells >= 0.0 && cells < 2.0e9)) return 0;
  auto count = static_cast<std::int32_t>(cells);
  if (even && count % 2 != 0) ++count;
  return count;
}

// Through std::filesystem, so that a folder of any Unicode name is found on Windows.
bool IsFolder(const std::string& systemPath) {
  std::error_code error;
  // The overload with an error code reports a failed lookup as false instead of throwing.
  return std::filesystem::is_directory(FileSystemPath(systemPath), error);
}

// The null test has to come first, because the later tests build strings from both pointers. The
// first failing test decides the message.
Status CheckRequest(const char* folder, const char* name, const ModelFileOptions& options,
                    const ModelMeasure& measure) {
  if (folder == nullptr || name == nullptr) return Status::Error("the model has no name");
  // The callers check the name as typed; here it must already be the checked one.
  std::string checked;
  if (Status named = CheckModelName(name, checked); !named.ok()) return named;
  // A name that the check would alter is refused, not corrected: "tree.mod" comes back as "tree",
  // so the caller must pass "tree".
  if (checked != name) {
    return Status::Error(std::string("the model name ") + name + " is not a checked model name");
  }
  if (FindModelKind(options.modelKind) == nullptr) {
    return Status::Error("model kind " + std::to_string(options.modelKind) +
                         " is not one of 1 to 6");
  }
  if (options.frameCount < 1 || options.frameCount > kMaxModelFrames) {
    return Status::Error("a model holds 1 to " + std::to_string(kMaxModelFrames) + " frames, not " +
                         std::to_string(options.frameCount));
  }
  if (!MeasureHasExtent(measure)) {
    return Status::Error(
        "the model has no size: no vertex is shown in the measured frames, or all of them lie "
        "in one point");
  }
  if (!IsFolder(folder)) {
    return Status::Error("the model folder " + HostPath(folder) + " does not exist");
  }
  return Status::Ok();
}

}  // namespace

void ModelScale(const ModelMeasure& measure, float scale[3]) {
  for (int axis = 0; axis < 3; ++axis) {
    // An original size of 50 and a new size of 200 give 4. The test also keeps a flat axis from
    // dividing by zero.
    scale[axis] = measure.originalSize[axis] > 0.0f
                      ? measure.newSize[axis] / measure.originalSize[axis]
                      : 1.0f;
  }
}

ModelFileHeader MakeModelHeader(const std::string& name, std::uint32_t objectCount,
                                const ModelFileOptions& options, const ModelMeasure& measure) {
  ModelFileHeader header;
  // The header is written as raw bytes, so everything not set below, the reserved fields included,
  // must be zero beforehand.
  std::memset(&header, 0, sizeof header);
  // A name of 64 characters or more keeps its first 64 and no terminator.
  std::memcpy(header.name, name.data(), std::min(name.size(), sizeof header.name));
  header.modelKind = options.modelKind;
  // X and Z are rounded up to even cell counts; Y keeps its plain count.
  header.cellsX = CellCount(measure.newSize[0], true);
  header.cellsY = CellCount(measure.newSize[1], false);
  header.cellsZ = CellCount(measure.newSize[2], true);
  float scale[3];
  ModelScale(measure, scale);
  for (int axis = 0; axis < 3; ++axis) {
    header.size[axis] = measure.newSize[axis];
    // The same centring and scaling as PlaceVertices applies to vertices. Bounds of 0 and 50 with
    // centre 25 and scale 4 become -100 and 100.
    header.boundsMin[axis] = static_cast<float>(
        (double{measure.boundsMin[axis]} - double{measure.centre[axis]}) * double{scale[axis]});
    header.boundsMax[axis] = static_cast<float>(
        (double{measure.boundsMax[axis]} - double{measure.centre[axis]}) * double{scale[axis]});
  }
  header.objectCount = objectCount;
  header.coverWithBoundingBox = options.coverWithBoundingBox ? 1 : 0;
  header.frameCount = options.frameCount;
  return header;
}

std::string ModelFilePath(const std::string& folder, const std::string& name) {
  return folder + "\\" + name + ".mod";
}

Status WriteModelFile(const ModelBuilder& builder, const char* folder, const char* name,
                      const ModelFileOptions& options, const ModelMeasure& measure) {
  if (Status request = CheckRequest(folder, name, options, measure); !request.ok()) {
    return request;
  }
  // Repeated here although it belongs to the load checks, so that no corner is shifted and written
  // unless it lies within its object.
  if (Status corners = CheckFaceCorners(builder.store); !corners.ok()) return corners;

  AtomicFile file(ModelFilePath(folder, name));
  if (Status opened = file.Open(); !opened.ok()) return opened;
  const ModelFileHeader header = MakeModelHeader(
      name, static_cast<std::uint32_t>(builder.store.objectCount), options, measure);
  file.Write(&header, sizeof header);

  float scale[3];
  ModelScale(measure, scale);
  // The frame count is at most kMaxModelFrames, so every frame number converts to float exactly
  // and lies in the range BuildFrame accepts.
  for (std::uint32_t f = 0; f < options.frameCount; ++f) {
    const auto frame = static_cast<float>(f);
    // The counting build must come before the writing one: 16-bit corners would already have
    // wrapped in the written faces of a frame that is too large.
    const std::optional<FrameTotals> totals =
        BuildFrame(builder, frame, BuildMode::Count, nullptr, nullptr, nullptr);
    if (totals && totals->vertexTotal > kMaxFrameVertices) {
      // Faces could not address the vertices beyond; the old model stays as it was.
      return Status::Error("frame " + std::to_string(f) + " holds " +
                           std::to_string(totals->vertexTotal) + " vertices, more than the " +
                           std::to_string(kMaxFrameVertices) + " a model frame can address");
    }
    (void)BuildFrame(builder, frame, BuildMode::Write, measure.centre, scale, &file);
  }
  // Reached only when all frames were within the limit; this is the step that replaces the old
  // model.
  return file.Commit();
}

}  // namespace converter
