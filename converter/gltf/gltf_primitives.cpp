/*
 * Turns the triangle primitives of the scene's nodes into self-contained objects. BuildObjects
 * walks the nodes and hands each primitive to BuildObject, which reads positions and indices,
 * makes plain triangles, and renumbers the vertices those triangles use. The resulting list of
 * used vertices then filters texture coordinates, morph targets and skin data, so that all
 * per-vertex arrays of an object run in parallel. One Budget is carried through the calls, so its
 * limits hold for the scene as a whole. Counts are checked before the arrays that depend on them
 * are made or indexed.
 */
#include "converter/gltf/gltf_primitives.h"

#include <cmath>
#include <string>

#include "converter/gltf/gltf_accessors.h"
#include "converter/gltf/gltf_json.h"

using common::Status;

namespace converter::gltf {

namespace {

constexpr int kModeTriangleStrip = 5;
constexpr int kModeTriangleFan = 6;

bool IsTriangleMode(int mode) {
  return mode == kModeTriangles || mode == kModeTriangleStrip || mode == kModeTriangleFan;
}

// The primitive's corners as triangles of accessor indices.
std::vector<std::uint32_t> Triangulate(int mode, const std::vector<std::uint32_t>& indices) {
  std::vector<std::uint32_t> triangles;
  const std::size_t n = indices.size();
  // Also keeps n - 2 below from wrapping round, as n is unsigned.
  if (n < 3) return triangles;
  if (mode == kModeTriangles) {
    // Leftover corners that make no whole triangle are dropped: 7 indices give 6 corners.
    triangles.assign(indices.begin(), indices.begin() + static_cast<std::ptrdiff_t>(n / 3 * 3));
    return triangles;
  }
  triangles.reserve((n - 2) * 3);
  for (std::size_t i = 0; i + 2 < n; ++i) {
    if (mode == kModeTriangleFan) {
      // Every fan triangle shares the first corner: 0 1 2 3 gives (0, 1, 2) and (0, 2, 3).
      triangles.insert(triangles.end(), {indices[0], indices[i + 1], indices[i + 2]});
    } else if (i % 2 == 0) {
      // A strip 0 1 2 3 gives (0, 1, 2) here and (2, 1, 3) from the odd branch, so both face the
      // same way.
      triangles.insert(triangles.end(), {indices[i], indices[i + 1], indices[i + 2]});
    } else {
      // Every second triangle of a strip turns the other way round.
      triangles.insert(triangles.end(), {indices[i + 1], indices[i], indices[i + 2]});
    }
  }
  return triangles;
}

// Running totals over the objects built so far. BuildObject adds to them before it checks, so a
// failed build leaves them past the limit and the whole conversion must stop.
struct Budget {
  std::uint64_t vertices = 0;
  std::uint64_t faces = 0;
  std::uint64_t morphValues = 0;
};

// Expects a node with a mesh and a freshly made object, since morph targets are appended to what
// is there. On failure the object is left half filled.
Status BuildObject(const Document& document, std::size_t nodeIndex, std::size_t primitiveIndex,
                   Budget& budget, ObjectGeometry& object) {
  const Node& node = document.nodes[nodeIndex];
  const Primitive& primitive = document.meshes[*node.mesh].primitives[primitiveIndex];
  const std::string path =
      ElementPath(ElementPath("meshes", *node.mesh) + ".primitives", primitiveIndex);
  object.node = nodeIndex;
  object.mesh = *node.mesh;
  object.primitive = primitiveIndex;

  // Read first: the read bounds the vertex count.
  std::vector<double> positions;
  KS_TRY(ReadNumbers(document, primitive.position, 3, positions));
  const std::uint64_t vertexCount = AccessorCount(document, primitive.position);
  std::vector<std::uint32_t> indices;
  if (primitive.indices) {
    KS_TRY(ReadIntegers(document, *primitive.indices, 1, indices));
  } else {
    indices.resize(static_cast<std::size_t>(vertexCount));
    // Without an index accessor the vertices are taken in their stored order, 0, 1, 2 and so on.
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint32_t>(i);
  }
  // Checks all indices, even ones Triangulate will drop. The corners are used below as subscripts
  // into objectIndex, so this must come first.
  for (std::size_t i = 0; i < indices.size(); ++i) {
    if (indices[i] >= vertexCount) {
      return Status::Error(path + ": index " + std::to_string(i) + " is " +
                           std::to_string(indices[i]) + ", past its " +
                           std::to_string(vertexCount) + " vertices");
    }
  }
  // The faces are counted before they are made.
  const std::size_t n = indices.size();
  // Must agree with what Triangulate makes: 7 indices are 2 faces as separate triangles but 5 as a
  // strip or fan.
  budget.faces += n < 3 ? 0 : primitive.mode == kModeTriangles ? n / 3 : n - 2;
  if (budget.faces > kMaxSceneFaces) {
    return Status::Error("the scene has more than " + std::to_string(kMaxSceneFaces) +
                         " faces (at " + path + ")");
  }

  const std::vector<std::uint32_t> triangles = Triangulate(primitive.mode, indices);

  // The vertices the faces use, in ascending index order.
  std::vector<std::uint32_t> objectIndex(static_cast<std::size_t>(vertexCount), UINT32_MAX);
  // 0 marks a used vertex and UINT32_MAX an unused one. The next loop replaces each mark with the
  // vertex's new number; it visits an entry once, so a new number 0 is not taken for a mark.
  // Corners 5, 2, 7 give used = {2, 5, 7} and the triangle (1, 0, 2).
  for (std::uint32_t corner : triangles) objectIndex[corner] = 0;
  std::vector<std::uint32_t> used;
  for (std::size_t i = 0; i < objectIndex.size(); ++i) {
    if (objectIndex[i] == 0) {
      objectIndex[i] = static_cast<std::uint32_t>(used.size());
      used.push_back(static_cast<std::uint32_t>(i));
    }
  }
  // A vertex shared by faces of one object counts once, but a mesh placed by two nodes counts
  // twice. The limit also keeps vertex numbers within 16 bits, which the face corners in the store
  // rely on.
  budget.vertices += used.size();
  if (budget.vertices > kMaxSceneVertices) {
    return Status::Error("the scene has more than " + std::to_string(kMaxSceneVertices) +
                         " vertices, more than a model frame holds (at " + path + ")");
  }
  object.triangles.resize(triangles.size());
  for (std::size_t i = 0; i < triangles.size(); ++i)
    object.triangles[i] = objectIndex[triangles[i]];

  // An attribute read whole and kept for the used vertices only.
  const auto checkCount = [&](std::size_t accessor, const char* name) {
    // keep subscripts the attribute with vertex numbers taken from POSITION, so a shorter
    // attribute would be read past its end.
    if (AccessorCount(document, accessor) != vertexCount) {
      return Status::Error(path + ": " + name + " " + ElementPath("accessors", accessor) + " has " +
                           std::to_string(AccessorCount(document, accessor)) +
                           " elements, POSITION " + std::to_string(vertexCount));
    }
    return Status::Ok();
  };
  const auto keep = [&](const std::vector<double>& all, std::size_t width,
                        std::vector<double>& out) {
    out.resize(used.size() * width);
    // Packs the used vertices together: with width 2 and used = {2, 5}, entries 4, 5, 10 and 11
    // become entries 0 to 3.
    for (std::size_t v = 0; v < used.size(); ++v) {
      for (std::size_t c = 0; c < width; ++c) out[v * width + c] = all[used[v] * width + c];
    }
  };

  keep(positions, 3, object.positions);
  std::vector<double> all;

  // Without TEXCOORD_0 both u and v stay 0; neither the transform nor the turning of v is applied.
  object.uv.assign(used.size() * 2, 0.0f);
  if (primitive.texcoord0) {
    KS_TRY(checkCount(*primitive.texcoord0, "TEXCOORD_0"));
    std::vector<double> st;
    KS_TRY(ReadNumbers(document, *primitive.texcoord0, 2, all));
    keep(all, 2, st);
    for (std::size_t v = 0; v < used.size(); ++v) {
      ModelTextureCoordinates(primitive.textureTransform, st[v * 2], st[v * 2 + 1],
                              object.uv[v * 2], object.uv[v * 2 + 1]);
    }
  }

  for (std::size_t t = 0; t < primitive.targets.size(); ++t) {
    // Added even for a target without positions, so that target t still lines up with weight t in
    // PoseObject.
    object.targets.emplace_back();
    if (!primitive.targets[t]) continue;
    KS_TRY(checkCount(*primitive.targets[t], "a morph target's POSITION"));
    // Charged before the target is decoded, so a scene with too many targets stops before reading
    // the one that passes the limit.
    budget.morphValues += used.size() * 3;
    if (budget.morphValues > kMaxSceneMorphValues) {
      return Status::Error("the scene's morph targets hold more than the converter reads (at " +
                           path + ")");
    }
    KS_TRY(ReadNumbers(document, *primitive.targets[t], 3, all));
    keep(all, 3, object.targets.back());
  }

  // Needs both a skin on the node and joint sets on the primitive. Otherwise influences stays 0,
  // and PoseObject places the object by its node.
  if (node.skin && !primitive.skinSets.empty()) {
    const std::size_t jointCount = document.skins[*node.skin].joints.size();
    object.influences = primitive.skinSets.size() * 4;
    // This limit is for one object alone; influences are not added to the budget.
    if (used.size() * object.influences > kMaxSceneMorphValues) {
      return Status::Error(path + " has more joint influences than the converter reads");
    }
    object.joints.resize(used.size() * object.influences);
    object.weights.resize(used.size() * object.influences);
    for (std::size_t set = 0; set < primitive.skinSets.size(); ++set) {
      const SkinSet& skinSet = primitive.skinSets[set];
      KS_TRY(checkCount(skinSet.joints, "JOINTS"));
      KS_TRY(checkCount(skinSet.weights, "WEIGHTS"));
      std::vector<std::uint32_t> joints;
      KS_TRY(ReadIntegers(document, skinSet.joints, 4, joints));
      KS_TRY(ReadNumbers(document, skinSet.weights, 4, all));
      for (std::size_t v = 0; v < used.size(); ++v) {
        for (std::size_t k = 0; k < 4; ++k) {
          const std::size_t from = used[v] * 4 + k;
          // A vertex's influences lie together, set after set. With two sets there are 8 per
          // vertex, so vertex 3, set 1, k 2 goes to 3 * 8 + 4 + 2 = 30.
          const std::size_t to = v * object.influences + set * 4 + k;
          object.joints[to] = joints[from];
          object.weights[to] = all[from];
          // A joint number of weight 0 is let through whatever its value, as it moves nothing.
          // PoseObject keeps to the same rule by skipping weight 0 before it looks up the joint.
          if (all[from] != 0.0 && joints[from] >= jointCount) {
            return Status::Error(path + ": vertex " + std::to_string(used[v]) + " uses joint " +
                                 std::to_string(joints[from]) + " of a skin of " +
                                 std::to_string(jointCount));
          }
          // With no negative weights, they cannot cancel out to a total of 0 while some are in
          // use.
          if (all[from] < 0.0) {
            return Status::Error(path + ": vertex " + std::to_string(used[v]) +
                                 " has a negative joint weight");
          }
        }
      }
    }
  }
  return Status::Ok();
}

}  // namespace

// Scale, then rotation, then offset; another order gives another result. With scale 2, no rotation
// and offset 0.1, s = 0.25 gives u = 0.6, and t = 0.25 gives v = 1 - 0.6 = 0.4.
void ModelTextureCoordinates(const TextureTransform& transform, double s, double t, float& u,
                             float& v) {
  const double scaledS = s * transform.scale[0];
  const double scaledT = t * transform.scale[1];
  const double c = std::cos(transform.rotation), n = std::sin(transform.rotation);
  const double rotatedS = c * scaledS + n * scaledT;
  const double rotatedT = -n * scaledS + c * scaledT;
  u = static_cast<float>(rotatedS + transform.offset[0]);
  v = static_cast<float>(1.0 - (rotatedT + transform.offset[1]));
}

// On failure objects holds those built so far, the last perhaps incomplete, and should not be
// used.
Status BuildObjects(const Document& document, const NodeTree& tree,
                    std::vector<ObjectGeometry>& objects) {
  objects.clear();
  Budget budget;
  for (std::size_t n = 0; n < document.nodes.size(); ++n) {
    const Node& node = document.nodes[n];
    if (!tree.inScene[n] || !node.mesh) continue;
    const Mesh& mesh = document.meshes[*node.mesh];
    for (std::size_t p = 0; p < mesh.primitives.size(); ++p) {
      // Points and lines are skipped without an error, so an object's place in the list can differ
      // from its primitive's number, which object.primitive keeps.
      if (!IsTriangleMode(mesh.primitives[p].mode)) continue;
      if (objects.size() >= kMaxObjects) {
        return Status::Error("the scene has more than " + std::to_string(kMaxObjects) + " objects");
      }
      objects.emplace_back();
      KS_TRY(BuildObject(document, n, p, budget, objects.back()));
    }
  }
  return Status::Ok();
}

}  // namespace converter::gltf
