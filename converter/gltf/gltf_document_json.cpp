// The glTF JSON read into the document's records, table by table.
#include "converter/gltf/gltf_document_json.h"

#include <cmath>
#include <string_view>

using common::Status;

namespace converter::gltf {

namespace {

// Largest values passed to GetUnsigned for the sizes, offsets and counts in the JSON. With offsets
// held to the size of the largest file, adding a view's offset and an accessor's offset cannot
// overflow 64 bits.
constexpr std::uint64_t kMaxByteSize = kMaxFileBytes;
constexpr std::uint64_t kMaxCount = UINT32_MAX;
// JOINTS_n and WEIGHTS_n sets of one primitive.
constexpr std::size_t kMaxSkinSets = 64;

// 0 stands for an unknown type, which ReadAccessors refuses. Only the number of components is
// kept, so VEC4 and MAT2 cannot be told apart afterwards: a reader that asks for 4 takes either.
int ComponentsOfType(const std::string& type) {
  if (type == "SCALAR") return 1;
  if (type == "VEC2") return 2;
  if (type == "VEC3") return 3;
  if (type == "VEC4" || type == "MAT2") return 4;
  if (type == "MAT3") return 9;
  if (type == "MAT4") return 16;
  return 0;
}

// Takes the full 64-bit number so that it is tested before ReadAccessors narrows it to int; a
// large value cannot wrap onto a known type.
bool IsComponentType(std::uint64_t type) {
  return type == kComponentByte || type == kComponentUnsignedByte || type == kComponentShort ||
         type == kComponentUnsignedShort || type == kComponentUnsignedInt ||
         type == kComponentFloat;
}

Status ReadName(const Json& object, const std::string& path, std::string& name) {
  std::optional<std::string> text;
  KS_TRY(GetString(object, "name", path, text));
  if (text) name = *text;
  return Status::Ok();
}

// Each element of member key of root as an object, with its path.
template <typename Read>
Status ForEachObject(const Json& root, const char* key, Read read) {
  const Json* array = nullptr;
  KS_TRY(GetArray(root, key, "", array));
  // Elements are visited in file order and the first error ends the loop. References in glTF are
  // positions in these arrays, so a callback that fills a table must append exactly one record per
  // element; skipping one would shift every later index.
  for (std::size_t i = 0; i < array->size(); ++i) {
    const std::string path = ElementPath(key, i);
    KS_TRY(CheckObject((*array)[i], path));
    KS_TRY(read((*array)[i], path));
  }
  return Status::Ok();
}

// Length of a table that has not been read yet, for references that point forward. A member that
// is absent or not an array counts as 0, so no index into it is in range.
std::size_t CountOf(const Json& root, const char* key) {
  const auto found = root.find(key);
  return found != root.end() && found->is_array() ? found->size() : 0;
}

// Runs before the tables are read, so a file that needs an unsupported extension is refused for
// that reason and not for some value in a table that only the extension explains. Extensions that
// are merely used are not looked at here.
Status ReadExtensionsRequired(const Json& root) {
  const Json* required = nullptr;
  KS_TRY(GetArray(root, "extensionsRequired", "", required));
  for (std::size_t i = 0; i < required->size(); ++i) {
    const Json& name = (*required)[i];
    if (!name.is_string()) {
      return Status::Error(ElementPath("extensionsRequired", i) + " is not a string");
    }
    if (!IsSupportedExtension(name.get<std::string>())) {
      return Status::Error("requires the extension " + name.get<std::string>() +
                           ", which the converter does not read");
    }
  }
  return Status::Ok();
}

// bufferCount comes from the buffer list of the JSON, because document.buffers is still empty at
// this point. Offset and length are bounded by kMaxByteSize here, not by the length of the buffer.
Status ReadBufferViews(const Json& root, Document& document, std::size_t bufferCount) {
  return ForEachObject(root, "bufferViews", [&](const Json& object, const std::string& path) {
    BufferView view;
    std::optional<std::uint64_t> offset, length, stride;
    KS_TRY(GetRequiredIndex(object, "buffer", path, bufferCount, view.buffer));
    KS_TRY(GetUnsigned(object, "byteOffset", path, kMaxByteSize, offset));
    KS_TRY(GetUnsigned(object, "byteLength", path, kMaxByteSize, length));
    KS_TRY(GetUnsigned(object, "byteStride", path, 252, stride));
    if (!length) return Status::Error(MemberPath(path, "byteLength") + " is missing");
    // An explicit 0 is refused with the other small strides, so a stored byteStride of 0 means
    // just one thing, an absent member, which Locate reads as packed elements.
    if (stride && *stride < 4) {
      return Status::Error(MemberPath(path, "byteStride") + " is below 4");
    }
    view.byteOffset = offset.value_or(0);
    view.byteLength = *length;
    view.byteStride = stride.value_or(0);
    document.bufferViews.push_back(view);
    return Status::Ok();
  });
}

Status ReadAccessors(const Json& root, Document& document) {
  const std::size_t views = document.bufferViews.size();
  return ForEachObject(root, "accessors", [&](const Json& object, const std::string& path) {
    Accessor accessor;
    std::optional<std::uint64_t> offset, componentType, count;
    std::optional<std::string> type;
    KS_TRY(GetIndex(object, "bufferView", path, views, accessor.bufferView));
    KS_TRY(GetUnsigned(object, "byteOffset", path, kMaxByteSize, offset));
    KS_TRY(GetUnsigned(object, "componentType", path, UINT32_MAX, componentType));
    KS_TRY(GetUnsigned(object, "count", path, kMaxCount, count));
    KS_TRY(GetString(object, "type", path, type));
    KS_TRY(GetBool(object, "normalized", path, accessor.normalized));
    if (!componentType || !IsComponentType(*componentType)) {
      return Status::Error(MemberPath(path, "componentType") + " is missing or unknown");
    }
    // Later code depends on this: Locate computes count - 1, and PrepareAnimation takes the last
    // key time without asking whether there is one.
    if (!count || *count == 0) {
      return Status::Error(MemberPath(path, "count") + " is missing or 0");
    }
    accessor.components = type ? ComponentsOfType(*type) : 0;
    if (accessor.components == 0) {
      return Status::Error(MemberPath(path, "type") + " is missing or unknown");
    }
    accessor.byteOffset = offset.value_or(0);
    accessor.componentType = static_cast<int>(*componentType);
    accessor.count = *count;

    const auto sparse = object.find("sparse");
    if (sparse != object.end()) {
      const std::string sparsePath = MemberPath(path, "sparse");
      KS_TRY(CheckObject(*sparse, sparsePath));
      SparseAccessor s;
      std::optional<std::uint64_t> sparseCount, indexType, indicesOffset, valuesOffset;
      // The accessor's own count is the upper bound, so this has to follow the check of count
      // above; otherwise *count could be read from an empty optional.
      KS_TRY(GetUnsigned(*sparse, "count", sparsePath, *count, sparseCount));
      if (!sparseCount || *sparseCount == 0) {
        return Status::Error(MemberPath(sparsePath, "count") + " is missing or 0");
      }
      s.count = *sparseCount;
      const auto indices = sparse->find("indices");
      const auto values = sparse->find("values");
      const std::string indicesPath = MemberPath(sparsePath, "indices");
      const std::string valuesPath = MemberPath(sparsePath, "values");
      if (indices == sparse->end()) return Status::Error(indicesPath + " is missing");
      if (values == sparse->end()) return Status::Error(valuesPath + " is missing");
      KS_TRY(CheckObject(*indices, indicesPath));
      KS_TRY(CheckObject(*values, valuesPath));
      KS_TRY(GetRequiredIndex(*indices, "bufferView", indicesPath, views, s.indicesView));
      KS_TRY(GetUnsigned(*indices, "byteOffset", indicesPath, kMaxByteSize, indicesOffset));
      KS_TRY(GetUnsigned(*indices, "componentType", indicesPath, UINT32_MAX, indexType));
      // ReadAccessor turns each index into an unsigned element number, so a signed or float type
      // must not get that far.
      if (!indexType ||
          (*indexType != kComponentUnsignedByte && *indexType != kComponentUnsignedShort &&
           *indexType != kComponentUnsignedInt)) {
        return Status::Error(MemberPath(indicesPath, "componentType") +
                             " is missing or not an unsigned integer type");
      }
      KS_TRY(GetRequiredIndex(*values, "bufferView", valuesPath, views, s.valuesView));
      KS_TRY(GetUnsigned(*values, "byteOffset", valuesPath, kMaxByteSize, valuesOffset));
      s.indicesOffset = indicesOffset.value_or(0);
      s.indicesComponentType = static_cast<int>(*indexType);
      s.valuesOffset = valuesOffset.value_or(0);
      accessor.sparse = s;
    }
    document.accessors.push_back(accessor);
    return Status::Ok();
  });
}

Status ReadTextureTransform(const Json& material, const std::string& path,
                            TextureTransform& transform) {
  const auto pbr = material.find("pbrMetallicRoughness");
  // A missing or differently typed step on the way to the extension means no transform, not an
  // error, and the caller's defaults (offset 0, scale 1) stay. Once the extension is found, it
  // must be an object and its members are checked.
  if (pbr == material.end() || !pbr->is_object()) return Status::Ok();
  const auto texture = pbr->find("baseColorTexture");
  if (texture == pbr->end() || !texture->is_object()) return Status::Ok();
  const auto extensions = texture->find("extensions");
  if (extensions == texture->end() || !extensions->is_object()) return Status::Ok();
  const auto found = extensions->find("KHR_texture_transform");
  if (found == extensions->end()) return Status::Ok();
  const std::string where =
      path + ".pbrMetallicRoughness.baseColorTexture.extensions.KHR_texture_transform";
  KS_TRY(CheckObject(*found, where));
  std::optional<std::vector<double>> offset, scale;
  std::optional<double> rotation;
  KS_TRY(GetNumbers(*found, "offset", where, 2, offset));
  KS_TRY(GetNumbers(*found, "scale", where, 2, scale));
  KS_TRY(GetNumber(*found, "rotation", where, rotation));
  if (offset) transform.offset[0] = (*offset)[0], transform.offset[1] = (*offset)[1];
  if (scale) transform.scale[0] = (*scale)[0], transform.scale[1] = (*scale)[1];
  transform.rotation = rotation.value_or(0.0);
  return Status::Ok();
}

// Attribute name + "_" + a set number, as JOINTS_3: the set number, else none.
std::optional<std::size_t> SetNumber(const std::string& name, std::string_view prefix) {
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) {
    return std::nullopt;
  }
  std::size_t number = 0;
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    // The size is tested before the multiplication, so number never grows past 10000009 however
    // many digits follow. JOINTS_12 goes 0, 1, 12.
    if (name[i] < '0' || name[i] > '9' || number > 1000000) return std::nullopt;
    number = number * 10 + static_cast<std::size_t>(name[i] - '0');
  }
  return number;
}

Status ReadPrimitive(const Json& object, const std::string& path, const Document& document,
                     const std::vector<TextureTransform>& materials, Primitive& primitive) {
  const std::size_t accessors = document.accessors.size();
  std::optional<std::uint64_t> mode;
  std::optional<std::size_t> material;
  KS_TRY(GetUnsigned(object, "mode", path, 6, mode));
  KS_TRY(GetIndex(object, "indices", path, accessors, primitive.indices));
  KS_TRY(GetIndex(object, "material", path, materials.size(), material));
  primitive.mode = static_cast<int>(mode.value_or(kModeTriangles));
  if (material) primitive.textureTransform = materials[*material];

  const std::string attributesPath = MemberPath(path, "attributes");
  const auto attributes = object.find("attributes");
  if (attributes == object.end()) return Status::Error(attributesPath + " is missing");
  KS_TRY(CheckObject(*attributes, attributesPath));
  KS_TRY(GetRequiredIndex(*attributes, "POSITION", attributesPath, accessors, primitive.position));
  KS_TRY(GetIndex(*attributes, "TEXCOORD_0", attributesPath, accessors, primitive.texcoord0));
  std::vector<std::optional<std::size_t>> joints, weights;
  // The order of the attributes does not matter: each index is stored under its set number, joints
  // and weights apart, and the two are paired afterwards. The prefixes exclude each other, so a
  // name yields at most one number.
  for (const auto& [name, value] : attributes->items()) {
    const std::optional<std::size_t> jointSet = SetNumber(name, "JOINTS_");
    const std::optional<std::size_t> weightSet = SetNumber(name, "WEIGHTS_");
    if (!jointSet && !weightSet) continue;
    std::vector<std::optional<std::size_t>>& sets = jointSet ? joints : weights;
    const std::size_t set = jointSet ? *jointSet : *weightSet;
    // Tested before the resize, where a name like JOINTS_1000000 would otherwise make a list of a
    // million entries.
    if (set >= kMaxSkinSets) {
      return Status::Error(MemberPath(attributesPath, name.c_str()) + " is past the " +
                           std::to_string(kMaxSkinSets) + " sets the converter reads");
    }
    if (sets.size() <= set) sets.resize(set + 1);
    KS_TRY(GetIndex(*attributes, name.c_str(), attributesPath, accessors, sets[set]));
  }
  // Set numbers may have gaps. With sets 0 and 2 given, set 1 has neither part and is passed over,
  // and skinSets holds two entries; a position in skinSets is therefore not always the set number.
  // A set with only one half is an error, because joints mean nothing without their weights.
  for (std::size_t set = 0; set < std::max(joints.size(), weights.size()); ++set) {
    const bool hasJoints = set < joints.size() && joints[set];
    const bool hasWeights = set < weights.size() && weights[set];
    if (hasJoints != hasWeights) {
      return Status::Error(attributesPath + " has " + (hasJoints ? "JOINTS_" : "WEIGHTS_") +
                           std::to_string(set) + " without its " +
                           (hasJoints ? "WEIGHTS_" : "JOINTS_") + std::to_string(set));
    }
    if (hasJoints) primitive.skinSets.push_back({*joints[set], *weights[set]});
  }

  const Json* targets = nullptr;
  KS_TRY(GetArray(object, "targets", path, targets));
  for (std::size_t t = 0; t < targets->size(); ++t) {
    const std::string targetPath = ElementPath(MemberPath(path, "targets"), t);
    KS_TRY(CheckObject((*targets)[t], targetPath));
    std::optional<std::size_t> position;
    KS_TRY(GetIndex((*targets)[t], "POSITION", targetPath, accessors, position));
    // A target without POSITION is kept as an empty entry, so that target t still matches morph
    // weight t.
    primitive.targets.push_back(position);
  }
  return Status::Ok();
}

Status ReadMeshes(const Json& root, Document& document) {
  // The transforms are needed only while the primitives are read, which copy them, so the list
  // stays local. An entry is added before each material is read: one without the extension must
  // still take its place, or the material indices would not fit.
  std::vector<TextureTransform> materials;
  KS_TRY(ForEachObject(root, "materials", [&](const Json& object, const std::string& path) {
    materials.emplace_back();
    return ReadTextureTransform(object, path, materials.back());
  }));
  return ForEachObject(root, "meshes", [&](const Json& object, const std::string& path) {
    Mesh mesh;
    KS_TRY(ReadName(object, path, mesh.name));
    const Json* primitives = nullptr;
    KS_TRY(GetArray(object, "primitives", path, primitives));
    for (std::size_t p = 0; p < primitives->size(); ++p) {
      const std::string primitivePath = ElementPath(MemberPath(path, "primitives"), p);
      KS_TRY(CheckObject((*primitives)[p], primitivePath));
      mesh.primitives.emplace_back();
      KS_TRY(ReadPrimitive((*primitives)[p], primitivePath, document, materials,
                           mesh.primitives.back()));
      // Comparing each with the first makes all counts equal. TargetCount in the animation code
      // depends on this, as it asks only the first primitive. A mesh with no primitives passes.
      if (mesh.primitives.back().targets.size() != mesh.primitives.front().targets.size()) {
        return Status::Error(primitivePath + " has " +
                             std::to_string(mesh.primitives.back().targets.size()) +
                             " morph targets, unlike the mesh's first primitive");
      }
    }
    std::optional<std::vector<double>> weights;
    KS_TRY(GetNumbers(object, "weights", path, 0, weights));
    if (weights) mesh.weights = *weights;
    document.meshes.push_back(std::move(mesh));
    return Status::Ok();
  });
}

Status ReadNodes(const Json& root, Document& document) {
  // Children can name nodes further on in the array, and the skins are read after the nodes, so
  // both are bounded by the length of the JSON array. The meshes have been read already and give
  // their own count.
  const std::size_t nodes = CountOf(root, "nodes");
  const std::size_t meshes = document.meshes.size();
  const std::size_t skins = CountOf(root, "skins");
  return ForEachObject(root, "nodes", [&](const Json& object, const std::string& path) {
    Node node;
    KS_TRY(ReadName(object, path, node.name));
    KS_TRY(GetIndex(object, "mesh", path, meshes, node.mesh));
    KS_TRY(GetIndex(object, "skin", path, skins, node.skin));
    const Json* children = nullptr;
    KS_TRY(GetArray(object, "children", path, children));
    for (std::size_t c = 0; c < children->size(); ++c) {
      const Json& child = (*children)[c];
      const std::string childPath = ElementPath(MemberPath(path, "children"), c);
      // The type is tested first, so that a negative number, a fraction or a string is refused
      // before get converts it. The value is compared in 64 bits, before the cast to size_t.
      if (!child.is_number_unsigned() || child.get<std::uint64_t>() >= nodes) {
        return Status::Error(childPath + " is not the index of a node");
      }
      node.children.push_back(static_cast<std::size_t>(child.get<std::uint64_t>()));
    }
    std::optional<std::vector<double>> translation, rotation, scale, matrix, weights;
    KS_TRY(GetNumbers(object, "translation", path, 3, translation));
    KS_TRY(GetNumbers(object, "rotation", path, 4, rotation));
    KS_TRY(GetNumbers(object, "scale", path, 3, scale));
    KS_TRY(GetNumbers(object, "matrix", path, 16, matrix));
    KS_TRY(GetNumbers(object, "weights", path, 0, weights));
    // The copies take a fixed number of elements, which relies on the length given to GetNumbers
    // above. An absent member keeps the default in Node.
    if (translation) std::copy_n(translation->begin(), 3, node.translation);
    if (scale) std::copy_n(scale->begin(), 3, node.scale);
    if (rotation) {
      // The stored rotation must have unit length, so (0, 0, 3, 4) with length 5 becomes (0, 0,
      // 0.6, 0.8). The negated test refuses a NaN length as well as one near zero, and components
      // so large that their squares overflow give infinity, which isfinite catches.
      const double length =
          std::sqrt((*rotation)[0] * (*rotation)[0] + (*rotation)[1] * (*rotation)[1] +
                    (*rotation)[2] * (*rotation)[2] + (*rotation)[3] * (*rotation)[3]);
      if (!(length > 1e-12) || !std::isfinite(length)) {
        return Status::Error(MemberPath(path, "rotation") + " is not a rotation");
      }
      for (int i = 0; i < 4; ++i)
        node.rotation[i] = (*rotation)[static_cast<std::size_t>(i)] / length;
    }
    // A matrix is stored next to translation, rotation and scale, not turned into them.
    // PrepareAnimation tests for it and refuses to animate such a node's transform.
    if (matrix) {
      node.matrix.emplace();
      std::copy_n(matrix->begin(), 16, node.matrix->begin());
    }
    if (weights) node.weights = *weights;
    document.nodes.push_back(std::move(node));
    return Status::Ok();
  });
}

Status ReadSkins(const Json& root, Document& document) {
  const std::size_t nodes = document.nodes.size();
  return ForEachObject(root, "skins", [&](const Json& object, const std::string& path) {
    Skin skin;
    KS_TRY(GetIndex(object, "inverseBindMatrices", path, document.accessors.size(),
                    skin.inverseBindMatrices));
    const Json* joints = nullptr;
    KS_TRY(GetArray(object, "joints", path, joints));
    if (joints->empty()) return Status::Error(MemberPath(path, "joints") + " is empty");
    for (std::size_t j = 0; j < joints->size(); ++j) {
      const Json& joint = (*joints)[j];
      if (!joint.is_number_unsigned() || joint.get<std::uint64_t>() >= nodes) {
        return Status::Error(ElementPath(MemberPath(path, "joints"), j) +
                             " is not the index of a node");
      }
      // The numbers in a primitive's JOINTS_n data are positions in this list, so its order is
      // kept as it stands and repeated nodes are not merged.
      skin.joints.push_back(static_cast<std::size_t>(joint.get<std::uint64_t>()));
    }
    document.skins.push_back(std::move(skin));
    return Status::Ok();
  });
}

Status ReadAnimations(const Json& root, Document& document) {
  const std::size_t accessors = document.accessors.size();
  const std::size_t nodes = document.nodes.size();
  return ForEachObject(root, "animations", [&](const Json& object, const std::string& path) {
    Animation animation;
    KS_TRY(ReadName(object, path, animation.name));
    const Json* samplers = nullptr;
    KS_TRY(GetArray(object, "samplers", path, samplers));
    // Samplers come before the channels of the same animation, because a channel's sampler index
    // is checked against the number read here.
    for (std::size_t s = 0; s < samplers->size(); ++s) {
      const std::string samplerPath = ElementPath(MemberPath(path, "samplers"), s);
      const Json& sampler = (*samplers)[s];
      KS_TRY(CheckObject(sampler, samplerPath));
      AnimationSampler record;
      KS_TRY(GetRequiredIndex(sampler, "input", samplerPath, accessors, record.input));
      KS_TRY(GetRequiredIndex(sampler, "output", samplerPath, accessors, record.output));
      std::optional<std::string> interpolation;
      KS_TRY(GetString(sampler, "interpolation", samplerPath, interpolation));
      // LINEAR is the glTF default when the member is absent; an unknown word is an error and does
      // not fall back to it.
      if (!interpolation || *interpolation == "LINEAR") {
        record.interpolation = Interpolation::Linear;
      } else if (*interpolation == "STEP") {
        record.interpolation = Interpolation::Step;
      } else if (*interpolation == "CUBICSPLINE") {
        record.interpolation = Interpolation::CubicSpline;
      } else {
        return Status::Error(MemberPath(samplerPath, "interpolation") + " is " + *interpolation +
                             ", not LINEAR, STEP or CUBICSPLINE");
      }
      animation.samplers.push_back(record);
    }
    const Json* channels = nullptr;
    KS_TRY(GetArray(object, "channels", path, channels));
    for (std::size_t c = 0; c < channels->size(); ++c) {
      const std::string channelPath = ElementPath(MemberPath(path, "channels"), c);
      const Json& channel = (*channels)[c];
      KS_TRY(CheckObject(channel, channelPath));
      AnimationChannel record;
      KS_TRY(GetRequiredIndex(channel, "sampler", channelPath, animation.samplers.size(),
                              record.sampler));
      const std::string targetPath = MemberPath(channelPath, "target");
      const auto target = channel.find("target");
      if (target == channel.end()) return Status::Error(targetPath + " is missing");
      KS_TRY(CheckObject(*target, targetPath));
      std::optional<std::size_t> node;
      std::optional<std::string> targetName;
      KS_TRY(GetIndex(*target, "node", targetPath, nodes, node));
      KS_TRY(GetString(*target, "path", targetPath, targetName));
      // A channel without a node animates what an extension names: nothing here.
      if (!node) continue;
      // Channels without a node were left out before their path was compared, so an unknown path
      // is no error there, and a channel's position in the record can be lower than in the file.
      record.node = *node;
      // An absent path is an empty optional, equal to none of these strings, so it ends in the
      // same error as an unknown one.
      if (targetName == "translation") {
        record.path = TargetPath::Translation;
      } else if (targetName == "rotation") {
        record.path = TargetPath::Rotation;
      } else if (targetName == "scale") {
        record.path = TargetPath::Scale;
      } else if (targetName == "weights") {
        record.path = TargetPath::Weights;
      } else {
        return Status::Error(MemberPath(targetPath, "path") +
                             " is missing or not translation, rotation, scale or weights");
      }
      animation.channels.push_back(record);
    }
    document.animations.push_back(std::move(animation));
    return Status::Ok();
  });
}

Status ReadScenes(const Json& root, Document& document) {
  const std::size_t nodes = document.nodes.size();
  KS_TRY(ForEachObject(root, "scenes", [&](const Json& object, const std::string& path) {
    std::vector<std::size_t> roots;
    const Json* list = nullptr;
    KS_TRY(GetArray(object, "nodes", path, list));
    for (std::size_t n = 0; n < list->size(); ++n) {
      const Json& node = (*list)[n];
      if (!node.is_number_unsigned() || node.get<std::uint64_t>() >= nodes) {
        return Status::Error(ElementPath(MemberPath(path, "nodes"), n) +
                             " is not the index of a node");
      }
      roots.push_back(static_cast<std::size_t>(node.get<std::uint64_t>()));
    }
    document.scenes.push_back(std::move(roots));
    return Status::Ok();
  }));
  // The default scene is an index into the scenes, so it can only be checked once they are all
  // stored.
  return GetIndex(root, "scene", "", document.scenes.size(), document.scene);
}

}  // namespace

// A name belongs here only if the reader honours it. KHR_texture_transform is handled in
// ReadTextureTransform; KHR_mesh_quantization needs no code of its own in the JSON step, since
// ReadNumbers decodes integer components as well as floats.
bool IsSupportedExtension(const std::string& name) {
  return name == "KHR_mesh_quantization" || name == "KHR_texture_transform";
}

// The tables are read in the order of their references: views need the buffer count, accessors the
// views, meshes the accessors, nodes the meshes, and skins, animations and scenes the nodes.
// Moving a step ahead of one it depends on would make valid indices look out of range. On an error
// in a table, document and buffers keep what was read so far. document.buffers is not filled here;
// the caller gets the sources in buffers instead.
Status ReadDocumentJson(const Json& root, Document& document, std::vector<BufferSource>& buffers) {
  document = Document{};
  buffers.clear();
  const auto asset = root.find("asset");
  if (asset == root.end() || !asset->is_object()) return Status::Error("asset is missing");
  std::optional<std::string> version;
  KS_TRY(GetString(*asset, "version", "asset", version));
  // rfind from position 0 tests for a leading "2.": 2.0 and 2.1 pass, while 2, 1.0 and 20.0 do
  // not.
  if (!version || version->rfind("2.", 0) != 0) {
    return Status::Error("asset.version is " + version.value_or("missing") +
                         ", not a glTF 2 version");
  }
  KS_TRY(ReadExtensionsRequired(root));
  KS_TRY(ForEachObject(root, "buffers", [&](const Json& object, const std::string& path) {
    BufferSource source;
    std::optional<std::uint64_t> length;
    // A buffer without a uri is accepted, as glTF allows for the binary chunk of a .glb file;
    // byteLength is required either way.
    KS_TRY(GetString(object, "uri", path, source.uri));
    KS_TRY(GetUnsigned(object, "byteLength", path, kMaxByteSize, length));
    if (!length) return Status::Error(MemberPath(path, "byteLength") + " is missing");
    source.byteLength = *length;
    buffers.push_back(std::move(source));
    return Status::Ok();
  }));
  KS_TRY(ReadBufferViews(root, document, buffers.size()));
  KS_TRY(ReadAccessors(root, document));
  KS_TRY(ReadMeshes(root, document));
  KS_TRY(ReadNodes(root, document));
  KS_TRY(ReadSkins(root, document));
  KS_TRY(ReadAnimations(root, document));
  KS_TRY(ReadScenes(root, document));
  return Status::Ok();
}

}  // namespace converter::gltf
