#pragma once

#include <cstdint>
#include <string>

#include "common/status.h"
#include "converter/model/model_builder.h"

// The load and save steps of a conversion, as the converter dialog runs them (and
// karvex-convert through the dialog).

// firstRoot + "\(Developer Files)" + "\Models\" + the kind's folder name, without a
// trailing backslash; empty for a kind outside 1-6.
std::string ModelFolderPath(std::uint32_t modelKind);

// The source file's name after its last separator (backslash or slash) without its
// last four characters (the extension ".3ds"). A name that would be empty is an
// error.
Status DestinationNameOf(const std::string& sourcePath, std::string& name);

// A model name as the user types it: not empty, and none of \ / : * ? " < > |
// or a control character, so that it names one file in the kind's folder.
Status CheckModelName(const std::string& name);

// The full path of a file on this host, from a system path.
std::string FullHostPath(const std::string& systemPath);

// Releases the scene of an earlier load, reads sourcePath into the scene store and
// gives the scene's frame count (its lastFrame). The reader's fatal cases throw
// ProgramEnd, which the caller turns into its failure. A scene without frames, or
// one whose tables do not hold what they count, is an error; the scene then stays
// in the store until the next load releases it.
Status LoadScene(const std::string& sourcePath, std::uint32_t& framesInFile);

// Whether the last LoadScene failed only because the scene has no frames (no frame
// range, or frames 0 to 0): it can then be made a static model.
bool SceneWithoutFrames();

// Makes the loaded scene a static model of one frame: each object's mesh where
// the file stores it, whatever its keyframer data. Lasts until the next load.
// Gives the frames in the file, 1.
std::uint32_t UseStaticScene();

// Whether the store holds a scene that the next LoadScene releases.
bool SceneInStore();

// Frames to use right after a load: 1 for the kinds that use one frame (1, 2, 5),
// else every frame of the file.
std::uint32_t DefaultFramesToUse(std::uint32_t modelKind, std::uint32_t framesInFile);

// Sets the frames to use (the scene's lastFrame) and measures them. Refuses 0 or
// more than kMaxModelFrames frames.
Status MeasureFrames(std::uint32_t framesToUse, ModelMeasure& measure);

// Writes the model file of the loaded scene into kindFolder (WriteModelFile) and
// gives its path in the system's form.
Status SaveModel(const std::string& kindFolder, const std::string& name, std::uint32_t modelKind,
                 std::uint32_t coverWithBoundingBox, std::uint32_t framesToUse,
                 const ModelMeasure& measure, std::string& modelPath);
