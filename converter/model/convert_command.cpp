/*
 * Turns one karvex-convert command line into a model file. The arguments become a ConvertRequest,
 * the configuration is loaded into the shared gamePaths, and only then does the conversion run,
 * because it looks there for the data root. The conversion checks the kind, name and folder first,
 * then loads the scene, measures it and saves it in that order; no scene is passed between these
 * calls. Failures travel up as a Status, or as a thrown ProgramEnd, and end as one line on err and
 * a nonzero exit code.
 */
#include "converter/model/convert_command.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/game_paths.h"
#include "common/host_file.h"
#include "common/program_end.h"
#include "converter/model/conversion.h"
#include "converter/model/model_file.h"

const char kConvertUsage[] =
    "usage: karvex-convert [--config FILE] [--frames default|one|every] [--no-bounding-box] "
    "KIND FILE.3ds (KIND 1 to 6)";

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

Status Usage(const std::string& problem) {
  return Status::Error(problem + "; " + kConvertUsage);
}

// Accepts exactly one digit, so "07", "+3" and "10" are refused. "4" gives '4' - '0' = 4. On
// failure kind is left as it was.
bool ParseKind(const std::string& text, std::uint32_t& kind) {
  if (text.size() != 1 || text[0] < '1' || text[0] > '6') return false;
  kind = static_cast<std::uint32_t>(text[0] - '0');
  return true;
}

Status SetExePath(const std::string& path) {
  if (path.empty()) return Status::Error("cannot find the program's own path");
  // The field must also hold the terminator, so the longest path that fits has kPathFieldSize - 1
  // characters; the copy below takes size + 1 bytes to include it.
  if (path.size() > kPathFieldSize - 1) {
    return Status::Error("the path " + path + " is longer than " +
                         std::to_string(kPathFieldSize - 1) + " characters");
  }
  std::memcpy(gamePaths.exePath, path.c_str(), path.size() + 1);
  return Status::Ok();
}

// The file's full path on this host.
std::string FullHostPath(const std::string& systemPath) {
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(HostPath(systemPath), error);
  // When no absolute path can be formed, the host form is returned as it is, so the caller still
  // has a path to print.
  return error ? HostPath(systemPath) : full.string();
}

}  // namespace

Status ParseConvertArguments(const std::vector<std::string>& arguments, ConvertRequest& request) {
  // Clears options left from an earlier use of the same request. Within one command line a
  // repeated option simply overwrites the earlier value, so the last one counts.
  request = ConvertRequest{};
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--config" || argument == "--frames") {
      if (i + 1 >= arguments.size()) return Usage(argument + " needs a value");
      // Stepping i here keeps the value from being read again as an argument of its own. The next
      // argument is taken whatever it looks like: "--config --frames" names a file called
      // "--frames".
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
      // A lone "-" and an empty argument land here too, because the option test asks for more than
      // one character.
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
  // The program path is stored on both branches and before either load, so it is in place when the
  // configuration is read.
  if (Status set = SetExePath(programPath); !set.ok()) return set;
  if (configFile.empty()) return gamePaths.LoadConfig();
  std::error_code error;
  // A relative --config name is resolved against the current directory, and the load below gets
  // the absolute path.
  const std::filesystem::path file = std::filesystem::absolute(configFile, error);
  if (error) return Status::Error("--config " + configFile + ": " + error.message());
  return gamePaths.LoadConfigFile(file.string().c_str());
}

Status RunConversion(const ConvertRequest& request, std::FILE* out, std::string& modelPath) {
  // Looked up again although the parser checks the range: a request can also be filled in by a
  // caller that never parsed arguments.
  const ModelKind* kind = FindModelKind(request.modelKind);
  if (kind == nullptr) {
    return Status::Error("model kind " + std::to_string(request.modelKind) +
                         " is not one of 1 to 6");
  }
  std::string name;
  if (Status named = DestinationNameOf(request.sourcePath, name); !named.ok()) return named;
  // A configuration can load without error and still leave the first root empty, so this is tested
  // separately.
  if (gamePaths.firstRoot[0] == '\0') {
    return Status::Error(std::string("no data root in ") + gamePaths.configPath);
  }
  const std::string folder = ModelFolderPath(request.modelKind);
  // Said before the scene is read, though the save checks it again.
  std::error_code error;
  if (!std::filesystem::is_directory(HostPath(folder), error)) {
    return Status::Error("the model folder " + HostPath(folder) + " does not exist");
  }

  std::uint32_t framesInFile = 0;
  if (Status loaded = LoadScene(request.sourcePath, framesInFile); !loaded.ok()) return loaded;
  // The default depends on the kind and on the file; an explicit choice replaces it. With 30
  // frames in the file, "one" gives 1 and "every" gives 30.
  std::uint32_t framesToUse = DefaultFramesToUse(request.modelKind, framesInFile);
  if (request.frames == FrameChoice::One) framesToUse = 1;
  if (request.frames == FrameChoice::Every) framesToUse = framesInFile;

  ModelMeasure measure{};
  if (Status measured = MeasureFrames(framesToUse, measure); !measured.ok()) return measured;
  // The sizes and the frame count are printed before the save, so they appear even when the save
  // then fails.
  std::fprintf(out, "Original size: %f x %f x %f\n", measure.originalSize[0],
               measure.originalSize[1], measure.originalSize[2]);
  std::fprintf(out, "New size: %f x %f x %f\n", measure.newSize[0], measure.newSize[1],
               measure.newSize[2]);
  std::fprintf(out, "Frames used: %u of %u\n", framesToUse, framesInFile);

  // The option can only switch the flag off. Kind 3 has 1 in the table and gets 0 with the option;
  // kind 2 has 0 and keeps it either way.
  const std::uint32_t cover = request.noBoundingBox ? 0 : kind->coverWithBoundingBox;
  std::string written;
  if (Status saved =
          SaveModel(folder, name, request.modelKind, cover, framesToUse, measure, written);
      !saved.ok()) {
    return saved;
  }
  // Set only after a successful save; on every earlier return the caller's string is untouched.
  modelPath = FullHostPath(written);
  return Status::Ok();
}

int RunConvertCommand(const std::vector<std::string>& arguments, const std::string& programPath,
                      std::FILE* out, std::FILE* err) {
  ConvertRequest request;
  if (Status parsed = ParseConvertArguments(arguments, request); !parsed.ok()) {
    std::fprintf(err, "karvex-convert: %s\n", parsed.message().c_str());
    return kExitUsage;
  }
  // Code below the two calls can end the run by throwing ProgramEnd. Catching it here turns that
  // into an exit code for the caller.
  try {
    if (Status config = LoadConvertConfig(programPath, request.configFile); !config.ok()) {
      std::fprintf(err, "karvex-convert: %s\n", config.message().c_str());
      return kExitFailure;
    }
    std::string modelPath;
    if (Status converted = RunConversion(request, out, modelPath); !converted.ok()) {
      // Flushed before err is written, so that the sizes already printed come ahead of the error
      // when both streams go to the same place.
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
    // An end with exit code 0 still produced no finished conversion here, so it is reported as 1
    // and not as success.
    return end.exitCode != 0 ? end.exitCode : kExitFailure;
  }
}
