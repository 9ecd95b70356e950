#include "converter/dialog/convert_command.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "common/game_paths.h"
#include "common/host_file.h"
#include "common/program_end.h"
#include "converter/dialog/converter_dialog.h"
#include "converter/dialog/dialog_template.h"
#include "converter/dialog/headless.h"
#include "converter/dialog/start_up.h"
#include "converter/model/conversion.h"

const char kConvertUsage[] =
    "usage: karvex-convert [--config FILE] [--frames default|one|every] [--no-bounding-box] "
    "KIND FILE.3ds (KIND 1 to 6)";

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

// The file's full path on this host.
std::string FullHostPath(const std::string& systemPath) {
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(FileSystemPath(systemPath), error);
  return error ? HostPath(systemPath) : PathText(full);
}

// Keeps the dialog's first message for the command to report; a fatal case the
// dialog keeps itself.
class KeptMessages : public MessageSink {
 public:
  void ShowMessage(const std::string& text) override {
    if (!message) message = text;
  }
  void ShowFatal(const ProgramEnd&) override {}
  std::optional<std::string> message;
};

// What an event left behind: the dialog's fatal case goes on as the program's
// end, its message comes back as the error.
Status AfterEvent(const ConverterDialog& dialog, const KeptMessages& messages) {
  if (dialog.programEnd()) throw *dialog.programEnd();
  if (messages.message) return Status::Error(*messages.message);
  return Status::Ok();
}

bool Checked(const ConverterDialog& dialog, int id) {
  const DialogControl* control = dialog.FindControl(id);
  return control != nullptr && control->checked;
}

// Checks what the dialog would only find out after reading the scene, or not say
// as plainly: the model's name, the data root and the kind's folder.
Status CheckDestination(const ConvertRequest& request) {
  std::string name;
  if (Status named = DestinationNameOf(request.sourcePath, name); !named.ok()) return named;
  if (gamePaths.firstRoot[0] == '\0') {
    return Status::Error(std::string("no data root in ") + gamePaths.configPath);
  }
  const std::string folder = ModelFolderPath(request.modelKind);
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
    if (argument == "--config" || argument == "--frames") {
      if (i + 1 >= arguments.size()) return Usage(argument + " needs a value");
      const std::string& value = arguments[++i];
      if (argument == "--config") {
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

Status LoadConvertConfig(const std::string& programPath, const std::string& configFile) {
  if (configFile.empty()) return LoadGamePaths(programPath);
  std::error_code error;
  const std::filesystem::path file = std::filesystem::absolute(FileSystemPath(configFile), error);
  if (error) return Status::Error("--config " + configFile + ": " + error.message());
  return LoadGamePaths(programPath, PathText(file));
}

Status RunConversion(const ConvertRequest& request, std::FILE* out, std::string& modelPath) {
  const KindButton* kindButton = KindButtonOf(request.modelKind);
  if (kindButton == nullptr) {
    return Status::Error("model kind " + std::to_string(request.modelKind) +
                         " is not one of 1 to 6");
  }
  if (Status destination = CheckDestination(request); !destination.ok()) return destination;

  PresetChooser chooser(request.sourcePath);
  KeptMessages messages;
  ConverterDialog dialog(chooser, messages);
  // The kind button sets the bounding-box check box as the kind has it.
  dialog.Clicked(kindButton->id);
  if (request.noBoundingBox && Checked(dialog, kIdBoundingBoxCheck)) {
    dialog.Clicked(kIdBoundingBoxCheck);
  }

  dialog.Clicked(kIdLoadButton);
  if (Status loaded = AfterEvent(dialog, messages); !loaded.ok()) return loaded;
  if (dialog.sceneLoaded() == 0) return Status::Error("cannot load " + request.sourcePath);

  std::uint32_t wanted = dialog.framesToUse();
  if (request.frames == FrameChoice::One) wanted = 1;
  if (request.frames == FrameChoice::Every) wanted = dialog.framesInFile();
  if (dialog.framesToUse() != wanted) {
    dialog.Clicked(kIdFramesButton);
    if (Status toggled = AfterEvent(dialog, messages); !toggled.ok()) return toggled;
    if (dialog.framesToUse() != wanted) {
      return Status::Error("cannot use " + std::to_string(wanted) + " frames of " +
                           request.sourcePath);
    }
  }

  const ModelMeasure& measure = dialog.measure();
  std::fprintf(out, "Original size: %f x %f x %f\n", measure.originalSize[0],
               measure.originalSize[1], measure.originalSize[2]);
  std::fprintf(out, "New size: %f x %f x %f\n", measure.newSize[0], measure.newSize[1],
               measure.newSize[2]);
  std::fprintf(out, "Frames used: %u of %u\n", dialog.framesToUse(), dialog.framesInFile());

  dialog.Clicked(kIdSaveButton);
  if (Status saved = AfterEvent(dialog, messages); !saved.ok()) return saved;
  if (dialog.lastWrittenPath().empty()) {
    return Status::Error("no model file was written for " + request.sourcePath);
  }
  modelPath = FullHostPath(dialog.lastWrittenPath());
  return Status::Ok();
}

int RunConvertCommand(const std::vector<std::string>& arguments, const std::string& programPath,
                      std::FILE* out, std::FILE* err) {
  ConvertRequest request;
  if (Status parsed = ParseConvertArguments(arguments, request); !parsed.ok()) {
    std::fprintf(err, "karvex-convert: %s\n", parsed.message().c_str());
    return kExitUsage;
  }
  try {
    if (Status config = LoadConvertConfig(programPath, request.configFile); !config.ok()) {
      std::fprintf(err, "karvex-convert: %s\n", config.message().c_str());
      return kExitFailure;
    }
    std::string modelPath;
    if (Status converted = RunConversion(request, out, modelPath); !converted.ok()) {
      std::fflush(out);
      std::fprintf(err, "karvex-convert: %s\n", converted.message().c_str());
      return kExitFailure;
    }
    std::fprintf(out, "%s\n", modelPath.c_str());
    std::fflush(out);
    return 0;
  } catch (const ProgramEnd& end) {
    std::fputs(end.consoleText.c_str(), out);
    std::fflush(out);
    std::fprintf(err, "karvex-convert: %s\n",
                 end.reason.empty() ? "the conversion ended" : end.reason.c_str());
    return end.exitCode != 0 ? end.exitCode : kExitFailure;
  }
}
