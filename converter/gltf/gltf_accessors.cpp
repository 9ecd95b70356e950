/*
 * Turns a glTF accessor into a flat list of numbers. Both public readers go through ReadAccessor,
 * which checks the element shape and the size limits, has Locate check the byte range in the
 * buffer view, decodes the components to double and then writes sparse replacements over them.
 * Indices into the document's tables are used unchecked, so they must have been validated when the
 * JSON was read. A read that passes the limits adds to the document's valuesDecoded, although the
 * document is passed as const.
 */
#include "converter/gltf/gltf_accessors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "converter/gltf/gltf_json.h"

using common::Status;

namespace converter::gltf {

namespace {

std::uint64_t ComponentSize(int type) {
  switch (type) {
    case kComponentByte:
    case kComponentUnsignedByte:
      return 1;
    case kComponentShort:
    case kComponentUnsignedShort:
      return 2;
    default:
      return 4;
  }
}

bool IsUnsignedInteger(int type) {
  return type == kComponentUnsignedByte || type == kComponentUnsignedShort ||
         type == kComponentUnsignedInt;
}

// One component at p as a number; normalised integers scaled as glTF says.
double ComponentValue(const std::uint8_t* p, int type, bool normalized) {
  switch (type) {
    case kComponentByte: {
      // Signed bytes run from -128 to 127, so -128 / 127 would be about -1.008; the max holds it
      // at -1. Shorts are treated the same way with 32767.
      const auto value = static_cast<std::int8_t>(p[0]);
      return normalized ? std::max(value / 127.0, -1.0) : value;
    }
    case kComponentUnsignedByte:
      return normalized ? p[0] / 255.0 : p[0];
    case kComponentShort: {
      std::int16_t value;
      // Copied rather than read through a cast pointer, because p can lie at any byte offset and
      // need not be aligned.
      std::memcpy(&value, p, 2);
      return normalized ? std::max(value / 32767.0, -1.0) : value;
    }
    case kComponentUnsignedShort: {
      std::uint16_t value;
      std::memcpy(&value, p, 2);
      return normalized ? value / 65535.0 : value;
    }
    case kComponentUnsignedInt: {
      std::uint32_t value;
      std::memcpy(&value, p, 4);
      return normalized ? value / 4294967295.0 : value;
    }
    default: {
      float value;
      std::memcpy(&value, p, 4);
      return value;
    }
  }
}

// Where a run of count elements of elementSize bytes, stride apart, from offset
// lies in a view: checked to end within the view's byteLength.
struct Region {
  const std::uint8_t* data = nullptr;
  std::uint64_t stride = 0;
};

Status Locate(const Document& document, std::size_t viewIndex, std::uint64_t offset,
              std::uint64_t count, std::uint64_t elementSize, bool strided, const std::string& what,
              Region& region) {
  const BufferView& view = document.bufferViews[viewIndex];
  // Sparse index and value tables pass strided as false and are read as packed, whatever
  // byteStride the view has.
  region.stride = strided && view.byteStride != 0 ? view.byteStride : elementSize;
  if (region.stride < elementSize) {
    return Status::Error(what + ": its elements of " + std::to_string(elementSize) +
                         " bytes do not fit the stride of " +
                         ElementPath("bufferViews", viewIndex) + " (" +
                         std::to_string(region.stride) + ")");
  }
  std::uint64_t span = 0, end = 0;
  // The last element needs only its own bytes, not a whole stride: 3 elements of 12 bytes, 16
  // apart, from byte 4 end at 2 * 16 + 12 + 4 = 48, so a view of 48 bytes is enough. count must be
  // at least 1, or count - 1 would wrap; the JSON reader refuses counts of 0.
  if (__builtin_mul_overflow(count - 1, region.stride, &span) ||
      __builtin_add_overflow(span, elementSize, &span) ||
      __builtin_add_overflow(span, offset, &end) || end > view.byteLength) {
    return Status::Error(what + " reads past the end of " + ElementPath("bufferViews", viewIndex) +
                         " (" + std::to_string(count) + " elements from byte " +
                         std::to_string(offset) + " of " + std::to_string(view.byteLength) + ")");
  }
  // Only the view's length was checked above, so the view itself must already lie within its
  // buffer.
  region.data = document.buffers[view.buffer].data() + view.byteOffset + offset;
  return Status::Ok();
}

Status ReadAccessor(const Document& document, std::size_t index, int components, bool integers,
                    std::vector<double>& values) {
  values.clear();
  const std::string what = ElementPath("accessors", index);
  const Accessor& accessor = document.accessors[index];
  if (accessor.components != components) {
    return Status::Error(what + " has " + std::to_string(accessor.components) +
                         " components per element where " + std::to_string(components) +
                         " are needed");
  }
  if (integers && (!IsUnsignedInteger(accessor.componentType) || accessor.normalized)) {
    return Status::Error(what + " does not hold unsigned integers");
  }
  const auto width = static_cast<std::uint64_t>(components);
  // Dividing keeps the test from overflowing: for 3 components the limit is 16777216 / 3 = 5592405
  // elements, and count * width below is then at most kMaxAccessorValues. components must not be
  // 0.
  if (accessor.count > kMaxAccessorValues / width) {
    return Status::Error(what + " holds " + std::to_string(accessor.count) +
                         " elements, more than the converter reads");
  }
  const std::uint64_t wanted = accessor.count * width;
  // valuesDecoded never gets past kMaxDecodedValues, so the subtraction cannot wrap.
  if (wanted > kMaxDecodedValues - document.valuesDecoded) {
    return Status::Error(what + ": the file's accessors decode to more than " +
                         std::to_string(kMaxDecodedValues) + " numbers");
  }
  // Charged before the bytes are located and not given back if a later step fails. Since this
  // writes to a const document, two threads must not read one document at once.
  document.valuesDecoded += wanted;
  const std::uint64_t componentSize = ComponentSize(accessor.componentType);
  const std::uint64_t elementSize = componentSize * width;
  Region region;
  if (accessor.bufferView) {
    KS_TRY(Locate(document, *accessor.bufferView, accessor.byteOffset, accessor.count, elementSize,
                  true, what, region));
  }
  // Allocated only after Locate has accepted the dense data. Without a buffer view these zeros are
  // the values, apart from those that sparse data replaces.
  values.assign(static_cast<std::size_t>(accessor.count * width), 0.0);
  if (accessor.bufferView) {
    for (std::uint64_t i = 0; i < accessor.count; ++i) {
      const std::uint8_t* element = region.data + i * region.stride;
      for (std::uint64_t c = 0; c < width; ++c) {
        values[static_cast<std::size_t>(i * width + c)] = ComponentValue(
            element + c * componentSize, accessor.componentType, accessor.normalized);
      }
    }
  }
  if (accessor.sparse) {
    const SparseAccessor& sparse = *accessor.sparse;
    Region indices, replacements;
    KS_TRY(Locate(document, sparse.indicesView, sparse.indicesOffset, sparse.count,
                  ComponentSize(sparse.indicesComponentType), false, what + ".sparse.indices",
                  indices));
    KS_TRY(Locate(document, sparse.valuesView, sparse.valuesOffset, sparse.count, elementSize,
                  false, what + ".sparse.values", replacements));
    for (std::uint64_t s = 0; s < sparse.count; ++s) {
      // An index has at most 32 bits, which a double holds exactly, so the cast back loses
      // nothing. Repeated targets are accepted, and the later replacement stands.
      const auto target = static_cast<std::uint64_t>(
          ComponentValue(indices.data + s * indices.stride, sparse.indicesComponentType, false));
      if (target >= accessor.count) {
        return Status::Error(what + ".sparse.indices: element " + std::to_string(s) + " is " +
                             std::to_string(target) + ", past the accessor's " +
                             std::to_string(accessor.count) + " elements");
      }
      for (std::uint64_t c = 0; c < width; ++c) {
        values[static_cast<std::size_t>(target * width + c)] =
            ComponentValue(replacements.data + s * replacements.stride + c * componentSize,
                           accessor.componentType, accessor.normalized);
      }
    }
  }
  // Done after the sparse step, so replacements are tested and the values they overwrote are not.
  // With 3 components, number 7 is reported as element 2. After an error here values is still
  // filled and must not be used.
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!std::isfinite(values[i])) {
      return Status::Error(what + ": element " + std::to_string(i / width) +
                           " is not a finite number");
    }
  }
  return Status::Ok();
}

}  // namespace

Status ReadNumbers(const Document& document, std::size_t index, int components,
                   std::vector<double>& values) {
  return ReadAccessor(document, index, components, false, values);
}

Status ReadIntegers(const Document& document, std::size_t index, int components,
                    std::vector<std::uint32_t>& values) {
  std::vector<double> numbers;
  KS_TRY(ReadAccessor(document, index, components, true, numbers));
  // ReadAccessor has admitted only unsigned types that are not normalised, so every number is
  // whole and fits 32 bits.
  values.resize(numbers.size());
  std::transform(numbers.begin(), numbers.end(), values.begin(),
                 [](double n) { return static_cast<std::uint32_t>(n); });
  return Status::Ok();
}

std::uint64_t AccessorCount(const Document& document, std::size_t index) {
  return document.accessors[index].count;
}

}  // namespace converter::gltf
