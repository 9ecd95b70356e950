#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/status.h"
#include "converter/model/conversion.h"

// What each fuzz target does with one input, exactly as the programs would, with
// the work per input capped so that a legitimately large input cannot stall the
// fuzzer. A fatal end of the program comes back as a reported error. Shared by the
// libFuzzer programs and by the test that replays the inputs that once failed.
void RunThreeDsInput(const std::uint8_t* data, std::size_t size);
void RunMapInput(const std::uint8_t* data, std::size_t size);
void RunConfigInput(const std::uint8_t* data, std::size_t size);
void RunModelInput(const std::uint8_t* data, std::size_t size);
// A .gltf or .glb file (told apart by content, as the converter does).
void RunGltfInput(const std::uint8_t* data, std::size_t size);

// A folder of this process for the files the targets read and write.
const char* FuzzScratchDir();
// Writes an input as the file name in the scratch folder; its path, or empty when
// it cannot be written.
std::string WriteScratchInput(const char* name, const std::uint8_t* data, std::size_t size);
// Measures frames frames of the loaded scene and saves them into dir as an enemy
// model, as the dialog's Save does.
common::Status SaveInputModel(converter::Conversion& conversion, const std::string& dir,
                              std::uint32_t frames);
