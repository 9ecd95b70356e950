// mod-info: a model file's header and frames, views of one frame or a strip, and
// its 3D page.
#include <cerrno>
#include <cstdlib>

#include "common/host_file.h"
#include "tools/inspect/html_page.h"
#include "tools/inspect/info_commands.h"
#include "tools/inspect/model_inspect.h"

using common::HostPath;
using common::Status;

namespace inspect {

// Runs the mod-info command: it parses the arguments into a ModRequest, reads the model, settles
// which frames to draw, prints the summary and then writes the page and the picture if asked.
// ParseArguments reports a problem as text, which RunModInfo prints with the usage line; later
// failures come as a Status and end with kExitFailure instead of kExitUsage. WriteModelPage and
// WriteModelFilePage lie outside the unnamed namespace, so other code can write the page without
// the command.
const char kModInfoUsage[] =
    "usage: mod-info MODEL [--render FILE.png] [--frame K|all] [--html FILE.html]";

namespace {

struct ModRequest {
  std::string model;
  std::string renderFile;
  std::string pageFile;
  bool allFrames = false;
  // Kept apart from frame, whose default 0 can't be told from a given "--frame 0"; ParseArguments
  // needs the difference to refuse --frame without --render.
  bool frameGiven = false;
  // The default makes --render without --frame draw the first frame.
  std::uint32_t frame = 0;
};

bool ParseFrame(const std::string& text, ModRequest& request) {
  request.frameGiven = true;
  if (text == "all") {
    request.allFrames = true;
    return true;
  }
  // Nine digits make at most 999999999, which fits 32 bits, so strtoul can't overflow. The digit
  // test also turns away "-1" and " 5", which strtoul would accept.
  if (text.empty() || text.size() > 9 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  request.frame = static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
  return true;
}

bool ParseArguments(const std::vector<std::string>& arguments, ModRequest& request,
                    std::string& problem) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--render" || argument == "--frame" || argument == "--html") {
      // The next argument is taken as the value whatever it looks like: "--render --html" names a
      // file "--html". Only a missing or empty one is refused.
      if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
        problem = argument + " needs a value";
        return false;
      }
      const std::string& value = arguments[++i];
      if (argument == "--render") {
        request.renderFile = value;
      } else if (argument == "--html") {
        request.pageFile = value;
      } else if (!ParseFrame(value, request)) {
        problem = "--frame takes a frame number or all, not " + value;
        return false;
      }
    } else if (argument.size() > 1 && argument[0] == '-') {
      problem = "unknown option " + argument;
      return false;
    } else if (request.model.empty() && !argument.empty()) {
      // A lone "-" passes the option test above and is taken as the model's name. An empty
      // argument goes to the last branch, even when no model has been named yet.
      request.model = argument;
    } else {
      problem = "one model only";
      return false;
    }
  }
  if (request.model.empty()) {
    problem = "no model given";
  } else if (request.frameGiven && request.renderFile.empty()) {
    // This can be judged only after the loop, since --frame may stand before --render.
    problem = "--frame chooses what --render draws";
  }
  return problem.empty();
}

// Joins the numbers with commas: frames 0, 4 and 9 give "0, 4, 9".
std::string FrameList(const std::vector<std::uint32_t>& frames) {
  std::string list;
  for (std::uint32_t f : frames) list += (list.empty() ? "" : ", ") + std::to_string(f);
  return list;
}

}  // namespace

// The line goes to out only once the page is written, so it never announces a file that failed.
Status WriteModelPage(const ModelFileData& model, const std::string& systemPath, std::FILE* out) {
  if (Status written = WritePage(ModelPage(model), systemPath); !written.ok()) return written;
  std::fprintf(out, "wrote the 3D page of the model to %s\n", HostPath(systemPath).c_str());
  return Status::Ok();
}

Status WriteModelFilePage(const std::string& modelPath, const std::string& pagePath,
                          std::FILE* out) {
  ModelFileData model;
  if (Status read = ReadModelFile(modelPath, model); !read.ok()) return read;
  return WriteModelPage(model, pagePath, out);
}

// Nothing goes to out until the arguments, the model and the chosen frames have passed their
// checks. The page is written before the picture, so a failed page means no picture is drawn.
int RunModInfo(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
  ModRequest request;
  std::string problem;
  if (!ParseArguments(arguments, request, problem)) {
    std::fprintf(err, "mod-info: %s; %s\n", problem.c_str(), kModInfoUsage);
    return kExitUsage;
  }
  ModelFileData model;
  if (Status read = ReadModelFile(request.model, model); !read.ok()) {
    std::fprintf(err, "mod-info: %s\n", read.message().c_str());
    return kExitFailure;
  }
  // A frame the model lacks is found before anything is printed or written.
  const std::uint32_t frameCount = model.header.frameCount;
  std::vector<std::uint32_t> frames;
  if (request.allFrames) {
    frames = StripFrames(frameCount);
  } else if (request.frame < frameCount) {
    frames = {request.frame};
  } else {
    std::fprintf(err, "mod-info: frame %u is not in the model, which has frames 0 to %u\n",
                 request.frame, frameCount - 1);
    return kExitFailure;
  }
  PrintModelSummary(model, out);
  if (!request.pageFile.empty()) {
    if (Status written = WriteModelPage(model, request.pageFile, out); !written.ok()) {
      std::fprintf(err, "mod-info: %s\n", written.message().c_str());
      return kExitFailure;
    }
  }
  // Without --render the frames were still checked, but there is nothing left to draw.
  if (request.renderFile.empty()) return 0;

  // The size follows the number of frames, not the word "all": a model with one frame gets the
  // large views even with "--frame all". The message below makes the same choice.
  const ModelPicture picture =
      RenderModel(model, frames, frames.size() > 1 ? kStripViewSize : kFrameViewSize);
  if (Status written = WritePng(picture.image, request.renderFile); !written.ok()) {
    std::fprintf(err, "mod-info: %s\n", written.message().c_str());
    return kExitFailure;
  }
  if (frames.size() > 1) {
    std::fprintf(out, "wrote front, side and top views of frames %s (%d x %d) to %s\n",
                 FrameList(frames).c_str(), picture.image.width, picture.image.height,
                 HostPath(request.renderFile).c_str());
  } else {
    std::fprintf(out, "wrote front, side and top views of frame %u (%d x %d) to %s\n", frames[0],
                 picture.image.width, picture.image.height, HostPath(request.renderFile).c_str());
  }
  return 0;
}

}  // namespace inspect
