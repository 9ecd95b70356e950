#pragma once

// Accessor reads: every element's bytes checked to lie in its buffer view, in
// 64-bit arithmetic that cannot overflow, before anything is allocated.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/status.h"
#include "converter/gltf/gltf_document.h"

namespace converter::gltf {

// Accessor index as count x components numbers, element after element: floats as
// they are, normalised integers scaled to 0..1 or -1..1, other integers as their
// values (quantized meshes); sparse values applied. Fails for another number of
// components, a read outside the buffer view, a number that is not finite, or more
// than kMaxAccessorValues numbers (or past kMaxDecodedValues for the whole file).
common::Status ReadNumbers(const Document& document, std::size_t index, int components,
                           std::vector<double>& values);

// The same for integer data (indices, joints): unsigned integer components that
// are not normalised.
common::Status ReadIntegers(const Document& document, std::size_t index, int components,
                            std::vector<std::uint32_t>& values);

// The accessor's element count (its count field).
std::uint64_t AccessorCount(const Document& document, std::size_t index);

}  // namespace converter::gltf
