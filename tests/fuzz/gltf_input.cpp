#include <algorithm>
#include <cstdio>
#include <string>

#include "common/console.h"
#include "converter/dialog/guarded_step.h"
#include "converter/gltf/gltf_file.h"
#include "converter/model/conversion.h"
#include "tests/fuzz/fuzz_inputs.h"

using namespace common;
using namespace converter;

namespace {

// Frames measured and saved per input: a glTF scene holds at most 65,536 vertices,
// so a few frames keep every input quick while reaching every key segment kind.
constexpr std::uint32_t kFrameCap = 8;

// The load, measure and save of one input, as the dialog runs them; a scene
// without frames is converted static, as the dialog's question allows.
Status Convert(Conversion& conversion, const std::string& dir, const std::string& source) {
  std::uint32_t framesInFile = 0;
  Status loaded = conversion.LoadScene(source, framesInFile);
  if (!loaded.ok() && !conversion.SceneWithoutFrames()) return loaded;
  if (!loaded.ok()) framesInFile = conversion.UseStaticScene();
  // Another animation than the first, when there is one, as the dialog may pick.
  if (loaded.ok() && conversion.AnimationNames().size() > 1) {
    if (Status used = conversion.UseAnimation(conversion.AnimationNames().size() - 1, framesInFile);
        !used.ok()) {
      if (!conversion.SceneWithoutFrames()) return used;
      framesInFile = conversion.UseStaticScene();
    }
  }
  const std::uint32_t frames = std::max<std::uint32_t>(1, std::min(framesInFile, kFrameCap));
  return SaveInputModel(conversion, dir, frames);
}

}  // namespace

void RunGltfInput(const std::uint8_t* data, std::size_t size) {
  // Other content goes to the .3ds reader, which its own target covers.
  if (!converter::gltf::LooksLikeGltf(data, size)) return;
  const std::string dir = FuzzScratchDir();
  const std::string source = WriteScratchInput("input.gltf", data, size);
  if (source.empty()) return;

  ConsoleBuffer console;
  Conversion conversion(console);
  (void)RunGuardedStep(console, [&] { return Convert(conversion, dir, source); });
}
