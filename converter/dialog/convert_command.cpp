/*
 * Turns a command line into one or more saved model files and an exit code. RunConvertCommand
 * answers the standard options, parses the rest into a ConvertRequest, expands file patterns and
 * loads the data roots, then either converts a single file or hands the list to ConvertEach. Both
 * routes go through GuardedConversion to RunConversion, which uses one Conversion object in a
 * fixed order: load, measure, resize, save. Failures travel back as Status values and become text
 * on the error stream only in the outermost functions. The request carries all the choices, and
 * its sourcePath names the file being converted at the moment.
 */
#include "converter/dialog/convert_command.h"

#include <filesystem>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>

#include "common/command_line.h"
#include "common/host_file.h"
#include "common/model_kinds.h"
#include "converter/dialog/dialog_text.h"
#include "converter/dialog/guarded_step.h"
#include "converter/dialog/start_up.h"
#include "converter/model/conversion.h"

using common::AnswerStandardOption;
using common::Console;
using common::FileSystemPath;
using common::FindModelKind;
using common::FindStandardOption;
using common::GamePaths;
using common::HostPath;
using common::kPathFieldSize;
using common::ModelKind;
using common::PathText;
using common::StandardOption;
using common::Status;

namespace converter {

// The literals join into one line without a line break, because Usage appends this text to a
// problem and the result must stay a single error line.
const char kConvertUsage[] =
    "usage: karvex-convert [--config FILE] [--frames default|one|every] [--no-bounding-box] "
    "[--size X Y Z] [--name NAME] [--static] [--animation NAME|INDEX] [--fps N] "
    "[--html FILE.html] [--quiet] KIND FILE... (KIND 1 to 6; FILE .3ds, .gltf or .glb)";

// The limits quoted here are plain text: kinds 1 to 6, sizes below 100000 and 1 to 1000 frames per
// second are enforced in ParseConvertArguments and its helpers, so a change there has to be
// repeated here.
const char kConvertDescription[] =
    "Converts a .3ds or glTF 2.0 file (.gltf, .glb) into a model file of kind KIND, as the\n"
    "Karvex dialog does:\n"
    "  1 objects on the map, 2 wall models, 3 enemy models, 4 doors, 5 holes in walls,\n"
    "  6 windows; the file goes into the kind's folder under (Developer Files)\\Models\\.\n"
    "  --config FILE      read the data roots from FILE, not config.cfg beside the program\n"
    "  --frames CHOICE    one frame, every frame, or the kind's default\n"
    "  --no-bounding-box  clear \"Cover with Bounding-box at Collision detection\"\n"
    "  --size X Y Z       the model's new size in centimetres (each above 0, below 100000)\n"
    "  --name NAME        the model's name (default: the file's name without its extension)\n"
    "  --static           convert a file without animation as a static model of one frame\n"
    "  --animation A      glTF: the animation to convert, by name or index (default: the first)\n"
    "  --fps N            glTF: frames per second, 1 to 1000 (default: 30)\n"
    "  --html FILE.html   also write a web page that shows the saved model in 3D\n"
    "  --quiet            leave out the reader's lines about the file's chunks\n"
    "The last line printed is the model file's path. Several files are converted one\n"
    "after the other, with one line each (the model file, or why not) and a summary;\n"
    "--name and --html then cannot be given.\n";

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr std::size_t kLongestPath = kPathFieldSize - 1;

Status Usage(const std::string& problem) {
  return Status::Error(problem + "; " + kConvertUsage);
}

// Exactly one character is accepted, so "3" gives 3 while "03", "7" and an empty text are refused.
// On refusal kind keeps its former value.
bool ParseKind(const std::string& text, std::uint32_t& kind) {
  if (text.size() != 1 || text[0] < '1' || text[0] > '6') return false;
  kind = static_cast<std::uint32_t>(text[0] - '0');
  return true;
}

// The console lines of a conversion on a stream of the caller's.
class StreamConsole final : public Console {
 public:
  // The stream is borrowed: it must outlive this object and is not closed by it.
  explicit StreamConsole(std::FILE* stream) : stream_(stream) {}
  // The length is passed along because a string_view need not end in a null character.
  void Write(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stream_); }
  void Flush() override { std::fflush(stream_); }

 private:
  std::FILE* stream_;
};

// What can be checked before the scene is read: the data root, the kind's folder and
// the source path's length, each with the words the dialog uses.
Status CheckDestination(const GamePaths& paths, const std::string& folder,
                        const std::string& sourcePath) {
  if (paths.firstRoot[0] == '\0') {
    return Status::Error(std::string("no data root in ") + paths.configPath);
  }
  if (folder.size() > kLongestPath) {
    return Status::Error("Cannot load: the model folder " + folder + " is longer than " +
                         std::to_string(kLongestPath) + " characters.");
  }
  // The error_code overload returns false instead of throwing, so a folder that cannot be examined
  // ends in the same message as one that is absent.
  std::error_code error;
  if (!std::filesystem::is_directory(FileSystemPath(folder), error)) {
    return Status::Error("the model folder " + HostPath(folder) + " does not exist");
  }
  if (sourcePath.size() > kLongestPath) {
    return Status::Error("Cannot load " + sourcePath + ": the path is longer than " +
                         std::to_string(kLongestPath) + " characters.");
  }
  return Status::Ok();
}

// The model's name: --name as given (checked when it was parsed), else the source
// file's name, under the same rule.
Status ModelNameOf(const ConvertRequest& request, std::string& name) {
  if (request.name) {
    name = *request.name;
    return Status::Ok();
  }
  std::string fromFile;
  if (Status named = DestinationNameOf(request.sourcePath, fromFile); !named.ok()) return named;
  // A name taken from the file can break the naming rule through no choice of the user's, so the
  // message adds the option that gets round it.
  if (Status checked = CheckModelName(fromFile, name); !checked.ok()) {
    return Status::Error(checked.message() + "; --name gives the model another");
  }
  return Status::Ok();
}

// The frames the request asks for, of a scene with framesInFile frames.
std::uint32_t FramesToUse(const ConvertRequest& request, std::uint32_t framesInFile) {
  // For a file of 30 frames, One gives 1 and Every gives 30; Default leaves the switch and lets
  // the model kind decide.
  switch (request.frames) {
    case FrameChoice::One:
      return 1;
    case FrameChoice::Every:
      return framesInFile;
    case FrameChoice::Default:
      break;
  }
  return DefaultFramesToUse(request.modelKind, framesInFile);
}

}  // namespace

Status ParseConvertArguments(const std::vector<std::string>& arguments, ConvertRequest& request) {
  // Starting from a fresh request keeps choices of an earlier call from leaking in. When parsing
  // fails, the request may be left partly filled and should not be used.
  request = ConvertRequest{};
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--size") {
      // The last size sits at i + 3, which must be a valid index: with --size at index 0, at least
      // four arguments are needed.
      if (i + 3 >= arguments.size()) return Usage("--size needs three sizes, X Y Z");
      std::array<float, 3> size;
      for (float& axis : size) {
        // Each value is taken by advancing i, so the outer loop resumes after the third size. The
        // request gets the sizes only once all three have parsed.
        const std::string& text = arguments[++i];
        const std::optional<float> parsed = ParseNewSize(text);
        if (!parsed) {
          return Usage("--size takes sizes in centimetres above 0 and below 100000, not " + text);
        }
        axis = *parsed;
      }
      request.newSize = size;
    } else if (argument == "--name") {
      if (i + 1 >= arguments.size()) return Usage("--name needs a name");
      std::string name;
      // The value is consumed whatever it starts with, so a name beginning with a dash is not
      // mistaken for an option. What is stored is the name CheckModelName wrote out, not the raw
      // argument.
      if (Status valid = CheckModelName(arguments[++i], name); !valid.ok()) {
        return Usage("--name: " + valid.message());
      }
      request.name = name;
    } else if (argument == "--static") {
      request.staticScene = true;
    } else if (argument == "--quiet") {
      request.quiet = true;
    } else if (argument == "--animation") {
      if (i + 1 >= arguments.size()) return Usage("--animation needs a name or an index");
      request.animation = arguments[++i];
    } else if (argument == "--fps") {
      if (i + 1 >= arguments.size()) return Usage("--fps needs a number");
      const std::string& value = arguments[++i];
      std::uint32_t fps = 0;
      // At most four characters, all of them digits, are let through to std::stoul, so it can
      // neither throw nor overflow. "0030" gives 30, "00030" is refused for its length, and "1001"
      // passes this test but fails the range check below.
      bool digits = !value.empty() && value.size() <= 4;
      for (char c : value) {
        if (c < '0' || c > '9') digits = false;
      }
      if (digits) fps = static_cast<std::uint32_t>(std::stoul(value));
      if (!digits || fps < 1 || fps > 1000) {
        return Usage("--fps takes frames per second from 1 to 1000, not " + value);
      }
      request.fps = fps;
    } else if (argument == "--config" || argument == "--frames" || argument == "--html") {
      if (i + 1 >= arguments.size()) return Usage(argument + " needs a value");
      const std::string& value = arguments[++i];
      if (argument == "--html") {
        if (value.empty()) return Usage("--html needs a file");
        request.pageFile = value;
      } else if (argument == "--config") {
        if (value.empty()) return Usage("--config needs a file");
        request.configFile = value;
      } else if (value == "default") {
        request.frames = FrameChoice::Default;
      } else if (value == "one") {
        request.frames = FrameChoice::One;
      } else if (value == "every") {
        request.frames = FrameChoice::Every;
      } else {
        return Usage("--frames takes default, one or every, not " + value);
      }
    } else if (argument == "--no-bounding-box") {
      // This can only clear the flag; RunConversion combines it with the kind's own setting.
      request.noBoundingBox = true;
    } else if (argument.size() > 1 && argument[0] == '-') {
      // Only texts longer than one character count as options, so a lone "-" is kept as a
      // positional argument.
      return Usage("unknown option " + argument);
    } else {
      positional.push_back(argument);
    }
  }
  // Options may stand before, between or after the positional arguments; only the order among
  // those matters, with the kind first and the files after it. Two or more of them also make the
  // begin() + 1 and front() below valid.
  if (positional.size() < 2) return Usage("give the model kind and a .3ds or glTF file");
  if (!ParseKind(positional[0], request.modelKind)) {
    return Usage("the model kind is a number from 1 to 6, not " + positional[0]);
  }
  request.sourcePaths.assign(positional.begin() + 1, positional.end());
  request.sourcePath = request.sourcePaths.front();
  return Status::Ok();
}

Status LoadConvertConfig(GamePaths& paths, const std::string& programPath,
                         const std::string& configFile) {
  if (configFile.empty()) return LoadGamePaths(paths, programPath);
  std::error_code error;
  // A relative path is resolved against the current directory, not the program's folder.
  const std::filesystem::path file = std::filesystem::absolute(FileSystemPath(configFile), error);
  if (error) return Status::Error("--config " + configFile + ": " + error.message());
  // A path that does not exist is not a directory either, so it passes this test and is left to
  // LoadGamePaths.
  if (std::filesystem::is_directory(file, error)) {
    return Status::Error("--config " + configFile + " is a folder, not a configuration file");
  }
  return LoadGamePaths(paths, programPath, PathText(file));
}

Status RunConversion(const GamePaths& paths, const ConvertRequest& request, Console& out,
                     std::string& modelPath, Console* readerLines) {
  // The kind is looked up again because this function can be called with a request that never went
  // through the parser, where modelKind is still 0.
  const ModelKind* kind = FindModelKind(request.modelKind);
  if (kind == nullptr) {
    return Status::Error("model kind " + std::to_string(request.modelKind) +
                         " is not one of 1 to 6");
  }
  std::string name;
  // The name and the destination are settled before loading, so a mistake in either is reported
  // without reading the scene.
  if (Status named = ModelNameOf(request, name); !named.ok()) return named;
  const std::string folder = ModelFolderPath(paths, kind->kind);
  const std::string& source = request.sourcePath;
  if (Status destination = CheckDestination(paths, folder, source); !destination.ok()) {
    return destination;
  }

  // The reader's lines can go elsewhere than the rest: ConvertEach drops the sizes yet still shows
  // the reader's lines unless --quiet is given.
  Conversion conversion(readerLines != nullptr ? *readerLines : out);
  // glTF: the animation asked for (else the first) and the frame rate.
  conversion.SetSceneChoices(SceneChoices{request.animation, request.fps});
  std::uint32_t framesInFile = 0;
  bool staticScene = false;
  if (Status loaded =
          RunGuardedStep(out, [&] { return conversion.LoadScene(source, framesInFile); });
      !loaded.ok()) {
    // A failed load has two meanings. If SceneWithoutFrames is false the file could not be used at
    // all; if it is true only the animation is lacking, and --static lets the conversion go on.
    if (!conversion.SceneWithoutFrames())
      return Status::Error(CannotLoadText(source, loaded.message()));
    if (!request.staticScene) {
      return Status::Error("Nothing to convert: " + loaded.message() +
                           ". --static converts it as a static model of one frame.");
    }
    // Reached only after a load that found no frames, so --static has no effect on a file that has
    // animation.
    framesInFile = conversion.UseStaticScene();
    staticScene = true;
  }

  const std::uint32_t frames = FramesToUse(request, framesInFile);
  ModelMeasure measure = {};
  if (Status measured =
          RunGuardedStep(out, [&] { return conversion.MeasureFrames(frames, measure); });
      !measured.ok()) {
    return Status::Error(CannotLoadText(source, measured.message()));
  }
  // This has to follow the measuring, which fills in measure, and precede the printing and the
  // save, so that the size shown is the size handed to SaveModel.
  if (request.newSize) {
    if (Status sized = ApplyNewSize(request.newSize->data(), measure); !sized.ok()) return sized;
  }

  if (staticScene) out.Write("Static model: each object where the file places it\n");
  out.Print("Original size: %f x %f x %f\n", double{measure.originalSize[0]},
            double{measure.originalSize[1]}, double{measure.originalSize[2]});
  out.Print("New size: %f x %f x %f\n", double{measure.newSize[0]}, double{measure.newSize[1]},
            double{measure.newSize[2]});
  out.Print("Frames used: %u of %u\n", frames, framesInFile);

  // The bounding box is used only if the kind asks for it and the request does not clear it; a
  // request cannot turn it on for a kind without it.
  const ModelFileOptions options = {
      .modelKind = kind->kind,
      .coverWithBoundingBox = kind->coverWithBoundingBox && !request.noBoundingBox,
      .frameCount = frames};
  std::string written;
  if (Status saved = RunGuardedStep(
          out, [&] { return conversion.SaveModel(folder, name, options, measure, written); });
      !saved.ok()) {
    return Status::Error("Cannot save: " + saved.message() + ".");
  }
  // The caller's modelPath is set only here, so a failed conversion leaves it unchanged.
  modelPath = FullHostPath(written);
  return Status::Ok();
}

namespace {

// What drops every line written to it: the reader's lines under --quiet, the sizes
// of each file of several.
class DroppedLines final : public Console {
 public:
  void Write(std::string_view) override {}
};

// One conversion, with out of memory as its one line.
Status GuardedConversion(const GamePaths& paths, const ConvertRequest& request, Console& out,
                         Console* readerLines, std::string& modelPath) {
  // The whole conversion is inside the try, including the names and messages built outside the
  // guarded steps. Other exception types pass through.
  try {
    return RunConversion(paths, request, out, modelPath, readerLines);
  } catch (const std::bad_alloc&) {
    return Status::Error("out of memory");
  }
}

int Fail(std::FILE* out, std::FILE* err, const std::string& message) {
  // Flushing first keeps earlier output ahead of the error line when both streams end up in the
  // same place.
  std::fflush(out);
  std::fprintf(err, "karvex-convert: %s\n", message.c_str());
  return kExitFailure;
}

// Each file of several: its model's path on out, or why not on err; then how many
// were converted.
int ConvertEach(const GamePaths& paths, ConvertRequest request, std::FILE* out, std::FILE* err) {
  StreamConsole console(out);
  DroppedLines dropped;
  const std::vector<std::string> sources = request.sourcePaths;
  std::size_t converted = 0;
  // The cast gives both branches a common type, since the two console classes are related only
  // through Console.
  Console* readerLines = request.quiet ? static_cast<Console*>(&dropped) : &console;
  for (const std::string& source : sources) {
    request.sourcePath = source;
    std::string modelPath;
    // A failure is recorded and the loop goes on, so one bad file does not stop the ones after it.
    const Status status = GuardedConversion(paths, request, dropped, readerLines, modelPath);
    if (status.ok()) {
      ++converted;
      std::fprintf(out, "%s\n", modelPath.c_str());
      std::fflush(out);
    } else {
      // Every line names its file.
      const bool named = status.message().find(source) != std::string::npos;
      // The path is put in front only when the message lacks it, so "out of memory" becomes
      // "a.3ds: out of memory" while a message that already holds the path is printed as it is.
      // The returned code is ignored, as the count decides the result below.
      Fail(out, err, named ? status.message() : source + ": " + status.message());
    }
  }
  std::fprintf(out, "Converted %zu of %zu files\n", converted, sources.size());
  std::fflush(out);
  return converted == sources.size() ? 0 : kExitFailure;
}

}  // namespace

int RunConvertCommand(const std::vector<std::string>& arguments, const std::string& programPath,
                      GamePaths& paths, std::FILE* out, std::FILE* err,
                      const ModelPageWriter& writePage) {
  // Looked for before parsing, so a request for help is answered even if the other arguments would
  // be refused.
  if (StandardOption option = FindStandardOption(arguments); option != StandardOption::None) {
    return AnswerStandardOption(option, "karvex-convert", kConvertUsage, kConvertDescription, out);
  }
  ConvertRequest request;
  if (Status parsed = ParseConvertArguments(arguments, request); !parsed.ok()) {
    std::fprintf(err, "karvex-convert: %s\n", parsed.message().c_str());
    return kExitUsage;
  }
  // Expansion comes before the count is tested, so a single pattern that matches two files is
  // treated as several files. The front is then taken again, because sourcePath still holds the
  // unexpanded text.
  request.sourcePaths = common::ExpandFilePatterns(request.sourcePaths);
  request.sourcePath = request.sourcePaths.front();
  if (request.sourcePaths.size() > 1 && (request.name || !request.pageFile.empty())) {
    std::fprintf(
        err, "karvex-convert: %s\n",
        Usage("--name and --html name one model: give one file with them").message().c_str());
    return kExitUsage;
  }
  if (Status config = LoadConvertConfig(paths, programPath, request.configFile); !config.ok()) {
    std::fprintf(err, "karvex-convert: %s\n", config.message().c_str());
    return kExitFailure;
  }
  if (request.sourcePaths.size() > 1) return ConvertEach(paths, request, out, err);

  std::string modelPath;
  StreamConsole console(out);
  DroppedLines dropped;
  // A null readerLines makes RunConversion send the reader's lines to the same console as the
  // sizes.
  if (Status converted =
          GuardedConversion(paths, request, console, request.quiet ? &dropped : nullptr, modelPath);
      !converted.ok()) {
    return Fail(out, err, converted.message());
  }
  if (!request.pageFile.empty()) {
    // An empty std::function tests as false, so --html without a writer becomes an ordinary error.
    // By now the model is already saved, and it stays so when the page fails.
    const Status page = writePage ? writePage(modelPath, request.pageFile, out)
                                  : Status::Error("--html: this program writes no pages");
    if (!page.ok()) return Fail(out, err, page.message());
  }
  // Printed after the page is written, so that the path stays the last line whatever the writer
  // prints.
  std::fprintf(out, "%s\n", modelPath.c_str());
  std::fflush(out);
  return 0;
}

}  // namespace converter
