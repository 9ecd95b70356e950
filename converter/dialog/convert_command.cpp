#include "converter/dialog/convert_command.h"

#include <filesystem>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>

#include "common/command_line.h"
#include "common/host_file.h"
#include "converter/dialog/converter_dialog.h"
#include "converter/dialog/dialog_template.h"
#include "converter/dialog/dialog_text.h"
#include "converter/dialog/headless.h"
#include "converter/dialog/start_up.h"
#include "converter/model/conversion.h"

using common::AnswerStandardOption;
using common::Console;
using common::FileSystemPath;
using common::FindStandardOption;
using common::GamePaths;
using common::HostPath;
using common::PathText;
using common::StandardOption;
using common::Status;

namespace converter {

const char kConvertUsage[] =
    "usage: karvex-convert [--config FILE] [--frames default|one|every] [--no-bounding-box] "
    "[--size X Y Z] [--name NAME] [--static] [--html FILE.html] KIND FILE.3ds (KIND 1 to 6)";

const char kConvertDescription[] =
    "Converts FILE.3ds into a model file of kind KIND, as the Karvex dialog does:\n"
    "  1 objects on the map, 2 wall models, 3 enemy models, 4 doors, 5 holes in walls,\n"
    "  6 windows; the file goes into the kind's folder under (Developer Files)\\Models\\.\n"
    "  --config FILE      read the data roots from FILE, not config.cfg beside the program\n"
    "  --frames CHOICE    one frame, every frame, or the kind's default\n"
    "  --no-bounding-box  clear \"Cover with Bounding-box at Collision detection\"\n"
    "  --size X Y Z       the model's new size in centimetres (each above 0, below 100000)\n"
    "  --name NAME        the model's name (default: the file's name without .3ds)\n"
    "  --static           convert a file without animation as a static model of one frame\n"
    "  --html FILE.html   also write a web page that shows the saved model in 3D\n"
    "The last line printed is the model file's path.\n";

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

Status Usage(const std::string& problem) {
  return Status::Error(problem + "; " + kConvertUsage);
}

bool ParseKind(const std::string& text, std::uint32_t& kind) {
  if (text.size() != 1 || text[0] < '1' || text[0] > '6') return false;
  kind = static_cast<std::uint32_t>(text[0] - '0');
  return true;
}

// Keeps the dialog's first message for the command to report, and answers its
// question about a file without animation as the request says.
class KeptMessages : public MessageSink {
 public:
  explicit KeptMessages(bool staticScene) : staticScene_(staticScene) {}
  void ShowMessage(const std::string& text) override {
    if (!message) message = text;
  }
  void ShowNote(const std::string&) override {}
  bool AskYesNo(const std::string&) override {
    declinedStatic = !staticScene_;
    return staticScene_;
  }
  std::optional<std::string> message;
  bool declinedStatic = false;

 private:
  bool staticScene_;
};

// What an event left behind: the dialog's message comes back as the error.
Status AfterEvent(const KeptMessages& messages) {
  if (!messages.message) return Status::Ok();
  if (messages.declinedStatic) {
    return Status::Error(*messages.message +
                         " --static converts it as a static model of one frame.");
  }
  return Status::Error(*messages.message);
}

bool Checked(const ConverterDialog& dialog, int id) {
  const DialogControl* control = dialog.FindControl(id);
  return control != nullptr && control->checked;
}

// The console lines of a conversion on a stream of the caller's.
class StreamConsole final : public Console {
 public:
  explicit StreamConsole(std::FILE* stream) : stream_(stream) {}
  void Write(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stream_); }
  void Flush() override { std::fflush(stream_); }

 private:
  std::FILE* stream_;
};

// Checks what the dialog would only find out after reading the scene, or not say
// as plainly: the model's name, the data root and the kind's folder.
Status CheckDestination(const GamePaths& paths, const ConvertRequest& request) {
  std::string name;
  if (!request.name) {
    if (Status named = DestinationNameOf(request.sourcePath, name); !named.ok()) return named;
  }
  if (paths.firstRoot[0] == '\0') {
    return Status::Error(std::string("no data root in ") + paths.configPath);
  }
  const std::string folder = ModelFolderPath(paths, request.modelKind);
  std::error_code error;
  if (!std::filesystem::is_directory(FileSystemPath(folder), error)) {
    return Status::Error("the model folder " + HostPath(folder) + " does not exist");
  }
  return Status::Ok();
}

}  // namespace

Status ParseConvertArguments(const std::vector<std::string>& arguments, ConvertRequest& request) {
  request = ConvertRequest{};
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--size") {
      if (i + 3 >= arguments.size()) return Usage("--size needs three sizes, X Y Z");
      std::array<std::string, 3> size;
      for (std::string& text : size) {
        text = arguments[++i];
        if (!ParseNewSize(text)) {
          return Usage("--size takes sizes in centimetres above 0 and below 100000, not " + text);
        }
      }
      request.newSize = size;
    } else if (argument == "--name") {
      if (i + 1 >= arguments.size()) return Usage("--name needs a name");
      const std::string& name = arguments[++i];
      if (Status valid = CheckModelName(name); !valid.ok()) {
        return Usage("--name: " + valid.message());
      }
      request.name = name;
    } else if (argument == "--static") {
      request.staticScene = true;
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
      request.noBoundingBox = true;
    } else if (argument.size() > 1 && argument[0] == '-') {
      return Usage("unknown option " + argument);
    } else {
      positional.push_back(argument);
    }
  }
  if (positional.size() != 2) return Usage("give the model kind and one .3ds file");
  if (!ParseKind(positional[0], request.modelKind)) {
    return Usage("the model kind is a number from 1 to 6, not " + positional[0]);
  }
  request.sourcePath = positional[1];
  return Status::Ok();
}

Status LoadConvertConfig(GamePaths& paths, const std::string& programPath,
                         const std::string& configFile) {
  if (configFile.empty()) return LoadGamePaths(paths, programPath);
  std::error_code error;
  const std::filesystem::path file = std::filesystem::absolute(FileSystemPath(configFile), error);
  if (error) return Status::Error("--config " + configFile + ": " + error.message());
  if (std::filesystem::is_directory(file, error)) {
    return Status::Error("--config " + configFile + " is a folder, not a configuration file");
  }
  return LoadGamePaths(paths, programPath, PathText(file));
}

Status RunConversion(const GamePaths& paths, const ConvertRequest& request, Console& out,
                     std::string& modelPath) {
  const KindButton* kindButton = KindButtonOf(request.modelKind);
  if (kindButton == nullptr) {
    return Status::Error("model kind " + std::to_string(request.modelKind) +
                         " is not one of 1 to 6");
  }
  if (Status destination = CheckDestination(paths, request); !destination.ok()) {
    return destination;
  }

  PresetChooser chooser(request.sourcePath);
  KeptMessages messages(request.staticScene);
  ConverterDialog dialog(paths, chooser, messages, out);
  // The kind button sets the bounding-box check box as the kind has it.
  dialog.Clicked(kindButton->id);
  if (request.noBoundingBox && Checked(dialog, kIdBoundingBoxCheck)) {
    dialog.Clicked(kIdBoundingBoxCheck);
  }

  dialog.Clicked(kIdLoadButton);
  if (Status loaded = AfterEvent(messages); !loaded.ok()) return loaded;
  if (dialog.sceneLoaded() == 0) return Status::Error("cannot load " + request.sourcePath);

  std::uint32_t wanted = dialog.framesToUse();
  if (request.frames == FrameChoice::One) wanted = 1;
  if (request.frames == FrameChoice::Every) wanted = dialog.framesInFile();
  if (dialog.framesToUse() != wanted) {
    dialog.Clicked(kIdFramesButton);
    if (Status toggled = AfterEvent(messages); !toggled.ok()) return toggled;
    if (dialog.framesToUse() != wanted) {
      return Status::Error("cannot use " + std::to_string(wanted) + " frames of " +
                           request.sourcePath);
    }
  }

  if (request.newSize) {
    // Unlinked, so that each size stays as given.
    if (Checked(dialog, kIdLinkSizesCheck)) dialog.Clicked(kIdLinkSizesCheck);
    for (std::size_t axis = 0; axis < 3; ++axis) {
      dialog.TextEdited(kIdNewSizeX + static_cast<int>(axis), (*request.newSize)[axis]);
    }
  }
  if (request.name) dialog.TextEdited(kIdDestinationEdit, *request.name);

  ModelMeasure measure = {};
  if (Status sizes = dialog.MeasureToSave(measure); !sizes.ok()) return sizes;
  if (dialog.staticScene()) {
    out.Write("Static model: each object where the file places it\n");
  }
  out.Print("Original size: %f x %f x %f\n", double{measure.originalSize[0]},
            double{measure.originalSize[1]}, double{measure.originalSize[2]});
  out.Print("New size: %f x %f x %f\n", double{measure.newSize[0]}, double{measure.newSize[1]},
            double{measure.newSize[2]});
  out.Print("Frames used: %u of %u\n", dialog.framesToUse(), dialog.framesInFile());

  dialog.Clicked(kIdSaveButton);
  if (Status saved = AfterEvent(messages); !saved.ok()) return saved;
  if (dialog.lastWrittenPath().empty()) {
    return Status::Error("no model file was written for " + request.sourcePath);
  }
  modelPath = FullHostPath(dialog.lastWrittenPath());
  return Status::Ok();
}

int RunConvertCommand(const std::vector<std::string>& arguments, const std::string& programPath,
                      GamePaths& paths, std::FILE* out, std::FILE* err,
                      const ModelPageWriter& writePage) {
  if (StandardOption option = FindStandardOption(arguments); option != StandardOption::None) {
    return AnswerStandardOption(option, "karvex-convert", kConvertUsage, kConvertDescription, out);
  }
  ConvertRequest request;
  if (Status parsed = ParseConvertArguments(arguments, request); !parsed.ok()) {
    std::fprintf(err, "karvex-convert: %s\n", parsed.message().c_str());
    return kExitUsage;
  }
  if (Status config = LoadConvertConfig(paths, programPath, request.configFile); !config.ok()) {
    std::fprintf(err, "karvex-convert: %s\n", config.message().c_str());
    return kExitFailure;
  }
  std::string modelPath;
  StreamConsole console(out);
  Status converted = Status::Ok();
  try {
    converted = RunConversion(paths, request, console, modelPath);
  } catch (const std::bad_alloc&) {
    converted = Status::Error("out of memory");
  }
  if (!converted.ok()) {
    std::fflush(out);
    std::fprintf(err, "karvex-convert: %s\n", converted.message().c_str());
    return kExitFailure;
  }
  if (!request.pageFile.empty()) {
    const Status page = writePage ? writePage(modelPath, request.pageFile, out)
                                  : Status::Error("--html: this program writes no pages");
    if (!page.ok()) {
      std::fflush(out);
      std::fprintf(err, "karvex-convert: %s\n", page.message().c_str());
      return kExitFailure;
    }
  }
  std::fprintf(out, "%s\n", modelPath.c_str());
  std::fflush(out);
  return 0;
}

}  // namespace converter
