#pragma once

// Looking into a model file: its header and frames in a few lines, three
// orthographic views of a frame or of a strip of frames, and a 3D page.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "converter/model/model_reader.h"
#include "tools/inspect/image.h"
#include "tools/inspect/view.h"

namespace inspect {

// The model file's records and reader, from the converter.
using common::FindModelKind;
using common::ModelKind;
using converter::ModelFileData;
using converter::ModelFileHeader;
using converter::ModelFrameBlock;
using converter::ReadModelFile;

void PrintModelSummary(const ModelFileData& model, std::FILE* out);

// A strip shows at most this many frames.
constexpr int kMaxStripFrames = 12;
// Frames of a strip: every frame when there are at most maxFrames, else maxFrames
// frames spread evenly from the first to the last.
std::vector<std::uint32_t> StripFrames(std::uint32_t frameCount, int maxFrames = kMaxStripFrames);

// Side of one view: one frame's views lie side by side; a strip has a column per
// frame with its three views one under the other, each smaller.
constexpr int kFrameViewSize = 320;
constexpr int kStripViewSize = 160;

enum class ModelView { Front, Side, Top };
constexpr ModelView kModelViews[] = {ModelView::Front, ModelView::Side, ModelView::Top};

// Front: seen from -z, x to the right, y up. Side: seen from +x, z to the right.
// Top: seen from +y, x to the right, z up the picture.
OrthoCamera ModelCamera(ModelView view);

struct ModelPicture {
  Image image;
  // panels[i][v]: the view v (Front, Side, Top) of frames[i].
  std::vector<std::vector<Panel>> panels;
};

// Draws the frames' faces flat shaded by their normals, each side alike, at one
// scale for every view and frame, so that the views and frames compare.
ModelPicture RenderModel(const ModelFileData& model, const std::vector<std::uint32_t>& frames,
                         int viewSize);

// The model as one self-contained HTML page (WebGL 2): turning on a floor grid with
// its frames playing at 30 a second, flat shaded, inside the header's bounding box.
std::string ModelPage(const ModelFileData& model);

}  // namespace inspect
