#pragma once

#include <cstddef>
#include <cstdint>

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
