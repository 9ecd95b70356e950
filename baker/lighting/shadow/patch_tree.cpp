// The patch tree: a bounding-volume hierarchy over the patches, built once per bake
// from the boxes of their corners (surface area heuristic, median splits for small or
// deep nodes), and cut into pieces of a few hundred patches that share out the
// per-light work among the cores.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "baker/lighting/parallel_for.h"
#include "baker/lighting/shadow/occluder_reach.h"
#include "baker/lighting/shadow/shadow_search.h"
#include "baker/lighting/sub_samples.h"

namespace baker {

namespace {

// Patches per leaf. The receivers of a leaf share one gathering of occluders for a
// light: larger leaves gather less often, for a longer list that each lumel looks
// through; on level-like maps 16 to 32 cost least.
constexpr int kLeafSize = 24;
constexpr std::size_t kBoundsChunk = 256;  // patches per chunk handed to a core

constexpr double kInf = std::numeric_limits<double>::infinity();

// A patch as the tree builder sees it: the box of its corners and its centre, with
// anything not finite taken as 0 (such a patch only lands in a worse place).
struct TreeItem {
  double lo[3];
  double hi[3];
  double centre[3];
};

TreeItem MakeTreeItem(const Patch& patch) {
  TreeItem item{{kInf, kInf, kInf}, {-kInf, -kInf, -kInf}, {}};
  for (int c = 0; c < patch.cornerCount; ++c) {
    const float p[3] = {patch.corners[c].x, patch.corners[c].y, patch.corners[c].z};
    for (int a = 0; a < 3; ++a) {
      double v = std::isfinite(p[a]) ? p[a] : 0.0;
      item.lo[a] = std::min(item.lo[a], v);
      item.hi[a] = std::max(item.hi[a], v);
    }
  }
  for (int a = 0; a < 3; ++a) item.centre[a] = 0.5 * (item.lo[a] + item.hi[a]);
  return item;
}

struct Bounds {
  double lo[3] = {kInf, kInf, kInf};
  double hi[3] = {-kInf, -kInf, -kInf};
  void Add(const double (&low)[3], const double (&high)[3]) {
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], low[a]);
      hi[a] = std::max(hi[a], high[a]);
    }
  }
  double HalfArea() const {
    if (lo[0] > hi[0]) return 0.0;
    double x = hi[0] - lo[0], y = hi[1] - lo[1], z = hi[2] - lo[2];
    return x * y + y * z + z * x;
  }
};

constexpr int kBins = 12;
constexpr std::size_t kSurfaceMinimum = 16;  // smaller nodes split at the median
constexpr int kSurfaceDepth = PatchTree::kSurfaceDepth;

// Where to split order[begin, end): by the surface area heuristic over binned
// centres, or at the median of the widest axis when that finds nothing or the tree
// is already deep. Returns the first entry of the right half.
std::size_t Split(common::LargeVector<std::int32_t>& order,
                  const common::LargeVector<TreeItem>& items, std::size_t begin, std::size_t end,
                  int depth) {
  Bounds centres;
  for (std::size_t i = begin; i < end; ++i) {
    const TreeItem& item = items[static_cast<std::size_t>(order[i])];
    centres.Add(item.centre, item.centre);
  }
  int bestAxis = -1;
  int bestBin = 0;
  if (depth < kSurfaceDepth && end - begin >= kSurfaceMinimum) {
    // The bins of all three axes in one pass over the items.
    double extent[3];
    for (int a = 0; a < 3; ++a) extent[a] = centres.hi[a] - centres.lo[a];
    Bounds bins[3][kBins];
    std::size_t counts[3][kBins] = {};
    for (std::size_t i = begin; i < end; ++i) {
      const TreeItem& item = items[static_cast<std::size_t>(order[i])];
      for (int a = 0; a < 3; ++a) {
        if (!(extent[a] > 0.0)) continue;
        int b = std::min(kBins - 1,
                         static_cast<int>((item.centre[a] - centres.lo[a]) / extent[a] * kBins));
        bins[a][b].Add(item.lo, item.hi);
        ++counts[a][b];
      }
    }
    double bestCost = kInf;
    for (int a = 0; a < 3; ++a) {
      if (!(extent[a] > 0.0)) continue;
      // Cost of every split between bins, from both ends.
      double rightCost[kBins] = {};
      Bounds right;
      std::size_t rightCount = 0;
      for (int b = kBins - 1; b > 0; --b) {
        right.Add(bins[a][b].lo, bins[a][b].hi);
        rightCount += counts[a][b];
        rightCost[b] = right.HalfArea() * static_cast<double>(rightCount);
      }
      Bounds left;
      std::size_t leftCount = 0;
      for (int b = 0; b + 1 < kBins; ++b) {
        left.Add(bins[a][b].lo, bins[a][b].hi);
        leftCount += counts[a][b];
        if (leftCount == 0 || leftCount == end - begin) continue;
        double cost = left.HalfArea() * static_cast<double>(leftCount) + rightCost[b + 1];
        if (cost < bestCost) {
          bestCost = cost;
          bestAxis = a;
          bestBin = b;
        }
      }
    }
  }
  auto first = order.begin();
  if (bestAxis >= 0) {
    const double lo = centres.lo[bestAxis];
    const double extent = centres.hi[bestAxis] - lo;
    auto middle =
        std::partition(first + static_cast<std::ptrdiff_t>(begin),
                       first + static_cast<std::ptrdiff_t>(end), [&](std::int32_t p) {
                         const TreeItem& item = items[static_cast<std::size_t>(p)];
                         return std::min(kBins - 1, static_cast<int>((item.centre[bestAxis] - lo) /
                                                                     extent * kBins)) <= bestBin;
                       });
    auto split = static_cast<std::size_t>(middle - first);
    if (split > begin && split < end) return split;
  }
  int axis = 0;
  for (int a = 1; a < 3; ++a) {
    if (centres.hi[a] - centres.lo[a] > centres.hi[axis] - centres.lo[axis]) axis = a;
  }
  std::size_t middle = begin + (end - begin) / 2;
  std::nth_element(first + static_cast<std::ptrdiff_t>(begin),
                   first + static_cast<std::ptrdiff_t>(middle),
                   first + static_cast<std::ptrdiff_t>(end), [&](std::int32_t p, std::int32_t q) {
                     return items[static_cast<std::size_t>(p)].centre[axis] <
                            items[static_cast<std::size_t>(q)].centre[axis];
                   });
  return middle;
}

using Nodes = common::LargeVector<PatchTree::Node>;
using Order = common::LargeVector<std::int32_t>;

// Builds the subtree of order[begin, end) into node `at`; its children go after the
// nodes there are, the left one's subtree before the right one's children.
void BuildNode(Nodes& nodes, Order& order, const common::LargeVector<TreeItem>& items,
               std::size_t at, std::size_t begin, std::size_t end, int depth) {
  if (end - begin <= static_cast<std::size_t>(kLeafSize)) {
    nodes[at] = {static_cast<std::int32_t>(begin), static_cast<std::int32_t>(end - begin)};
    return;
  }
  std::size_t middle = Split(order, items, begin, end, depth);
  std::size_t left = nodes.size();
  nodes.resize(left + 2);
  nodes[at] = {static_cast<std::int32_t>(left), 0};
  BuildNode(nodes, order, items, left, begin, middle, depth + 1);
  BuildNode(nodes, order, items, left + 1, middle, end, depth + 1);
}

// The top of the tree: its first kLonelyLevels levels are split on one core, beside
// other work; the next ones level by level, each level's nodes on every core, until
// there are kParallelSubtrees subtrees; those are then built on every core, each into
// nodes of its own.
constexpr int kLonelyLevels = 4;
constexpr std::size_t kParallelSubtrees = 128;

// A node of the top of the tree.
struct TopNode {
  std::size_t begin = 0;
  std::size_t end = 0;
  int depth = 0;
  std::size_t middle = 0;  // first entry of the right half; 0 while not split
  std::size_t left = 0;    // its children in the top: left and left + 1
  Nodes below;             // the subtree built below an unsplit node, its root first
};

// Appends to nodes the subtree of top[t] at node `at`, numbered exactly as BuildNode
// numbers it when it builds the whole tree at once.
void EmitTop(std::vector<TopNode>& top, std::size_t t, std::size_t at, Nodes& nodes) {
  TopNode& node = top[t];
  if (node.middle != 0) {
    const std::size_t left = nodes.size();
    nodes.resize(left + 2);
    nodes[at] = {static_cast<std::int32_t>(left), 0};
    EmitTop(top, node.left, left, nodes);
    EmitTop(top, node.left + 1, left + 1, nodes);
    return;
  }
  // Node i > 0 of the subtree lands at base + i - 1.
  const auto base = static_cast<std::int32_t>(nodes.size());
  const auto place = [&](PatchTree::Node n) {
    if (n.count == 0) n.first = base + n.first - 1;
    return n;
  };
  nodes[at] = place(node.below[0]);
  for (std::size_t i = 1; i < node.below.size(); ++i) nodes.push_back(place(node.below[i]));
  node.below = Nodes{};
}

// Splits top[t] unless it is a leaf; Split only reorders the node's own entries.
void SplitTop(std::vector<TopNode>& top, std::size_t t, Order& order,
              const common::LargeVector<TreeItem>& items) {
  TopNode& node = top[t];
  if (node.end - node.begin > static_cast<std::size_t>(kLeafSize)) {
    node.middle = Split(order, items, node.begin, node.end, node.depth);
  }
}

// Adds the children of the split nodes of top[levelBegin, levelEnd), the next level.
void AddTopChildren(std::vector<TopNode>& top, std::size_t levelBegin, std::size_t levelEnd) {
  for (std::size_t t = levelBegin; t < levelEnd; ++t) {
    if (top[t].middle == 0) continue;
    const TopNode& node = top[t];
    const TopNode left{node.begin, node.middle, node.depth + 1, 0, 0, {}};
    const TopNode right{node.middle, node.end, node.depth + 1, 0, 0, {}};
    top[t].left = top.size();
    top.push_back(left);
    top.push_back(right);
  }
}

void BuildTree(PatchTree& tree, const common::LargeVector<TreeItem>& items, std::size_t besideCount,
               const std::function<void(std::size_t)>& beside) {
  std::vector<TopNode> top(1);
  top[0].end = items.size();
  std::size_t levelBegin = 0;
  bool grown = true;  // the last level split added nodes
  ParallelFor(1 + besideCount, 1, [&](std::size_t first, std::size_t last) {
    for (std::size_t task = first; task < last; ++task) {
      if (task > 0) {
        beside(task - 1);
        continue;
      }
      for (int level = 0; level < kLonelyLevels && grown; ++level) {
        const std::size_t levelEnd = top.size();
        for (std::size_t t = levelBegin; t < levelEnd; ++t) SplitTop(top, t, tree.order, items);
        AddTopChildren(top, levelBegin, levelEnd);
        grown = top.size() > levelEnd;
        if (grown) levelBegin = levelEnd;
      }
    }
  });
  while (grown && top.size() - levelBegin < kParallelSubtrees) {
    const std::size_t levelEnd = top.size();
    ParallelFor(levelEnd - levelBegin, 1, [&](std::size_t first, std::size_t last) {
      for (std::size_t t = levelBegin + first; t < levelBegin + last; ++t) {
        SplitTop(top, t, tree.order, items);
      }
    });
    AddTopChildren(top, levelBegin, levelEnd);
    grown = top.size() > levelEnd;
    if (grown) levelBegin = levelEnd;
  }
  // Every node not split above (the leaves among them too) gets its subtree.
  std::vector<std::size_t> unsplit;
  for (std::size_t t = 0; t < top.size(); ++t) {
    if (top[t].middle == 0) unsplit.push_back(t);
  }
  ParallelFor(unsplit.size(), 1, [&](std::size_t first, std::size_t last) {
    for (std::size_t u = first; u < last; ++u) {
      TopNode& node = top[unsplit[u]];
      node.below.resize(1);
      BuildNode(node.below, tree.order, items, 0, node.begin, node.end, node.depth);
    }
  });
  tree.nodes.reserve(items.size() / 2 + 2);
  tree.nodes.resize(1);
  EmitTop(top, 0, 0, tree.nodes);
}

// Pieces of at most this many patches share out the per-light work.
constexpr std::int32_t kPieceSize = 256;

// Marks in tree.pieceRoot the roots of the pieces, with their sizes: the leaves and
// the highest nodes with at most kPieceSize patches under them.
void MarkPieceRoots(PatchTree& tree) {
  tree.pieceRoot.assign(tree.nodes.size(), 0);
  // The number of patches under each node; children follow their parents, so a
  // backward walk has both of a node's children ready.
  std::vector<std::int32_t> size(tree.nodes.size());
  for (std::size_t i = tree.nodes.size(); i-- > 0;) {
    const PatchTree::Node& node = tree.nodes[i];
    size[i] = node.count > 0 ? node.count
                             : size[static_cast<std::size_t>(node.first)] +
                                   size[static_cast<std::size_t>(node.first) + 1];
  }
  std::vector<std::int32_t> stack{0};
  while (!stack.empty()) {
    const auto i = static_cast<std::size_t>(stack.back());
    stack.pop_back();
    const PatchTree::Node& node = tree.nodes[i];
    if (node.count > 0 || size[i] <= kPieceSize) {
      tree.pieceRoot[i] = size[i];
    } else {
      stack.push_back(node.first + 1);
      stack.push_back(node.first);
    }
  }
}

// Whether every lumel's normal is the patch's plane normal (one that is not a number
// never is).
bool LumelsHavePlaneNormal(const Patch& patch) {
  const Vec3 n = patch.planeNormal;
  for (const Lumel& lumel : patch.lumels) {
    if (lumel.normal.x != n.x || lumel.normal.y != n.y || lumel.normal.z != n.z) return false;
  }
  return true;
}

}  // namespace

PatchTree::LumelBounds LumelBoundsOf(const Patch& patch) {
  constexpr float kInfF = std::numeric_limits<float>::infinity();
  PatchTree::LumelBounds bounds{{kInfF, kInfF, kInfF}, {-kInfF, -kInfF, -kInfF}, true};
  bounds.planeNormals = LumelsHavePlaneNormal(patch);
  for (const Lumel& lumel : patch.lumels) {
    const Vec3 p = lumel.position;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
      bounds.finite = false;
      return bounds;
    }
    bounds.lo = {std::min(bounds.lo.x, p.x), std::min(bounds.lo.y, p.y),
                 std::min(bounds.lo.z, p.z)};
    bounds.hi = {std::max(bounds.hi.x, p.x), std::max(bounds.hi.y, p.y),
                 std::max(bounds.hi.z, p.z)};
  }
  return bounds;
}

void WidenLumelBoundsBySubSamples(const PatchArray& patches, int k, PatchTree& tree) {
  ParallelFor(patches.size(), kBoundsChunk, [&](std::size_t begin, std::size_t end) {
    for (std::size_t p = begin; p < end; ++p) {
      const Patch& patch = patches[p];
      PatchTree::LumelBounds& bounds = tree.lumelBounds[p];
      if (!bounds.finite || patch.lumels.empty()) continue;
      const FaceFrame frame = FaceFrameOf(patch);
      const auto widen = [&bounds](Vec3 at) {
        if (!std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(at.z)) {
          bounds.finite = false;  // searched sample by sample, never skipped
        }
        bounds.lo = {std::min(bounds.lo.x, at.x), std::min(bounds.lo.y, at.y),
                     std::min(bounds.lo.z, at.z)};
        bounds.hi = {std::max(bounds.hi.x, at.x), std::max(bounds.hi.y, at.y),
                     std::max(bounds.hi.z, at.z)};
      };
      Vec3 extremes[4];
      if (SubSampleExtremes(frame, patch.gridWidth, patch.gridHeight, k, extremes)) {
        for (const Vec3& at : extremes) widen(at);
      } else {
        ForEachSubSample(frame, patch.gridWidth, patch.gridHeight, k, widen);
      }
    }
  });
  tree.subSamples = k;
}

PatchTree BuildPatchTree(const PatchArray& patches) {
  PatchMeasures measures(patches.size());
  ParallelFor(patches.size(), kBoundsChunk, [&](std::size_t begin, std::size_t end) {
    for (std::size_t p = begin; p < end; ++p) {
      measures.lumelBounds[p] = LumelBoundsOf(patches[p]);
      measures.reach[p] = MeasureReach(patches[p]);
      measures.cornerBounds[p] = CornerBoundsOf(patches[p]);
    }
  });
  PatchTree tree = BuildPatchTreeShape(patches);
  CompletePatchTree(std::move(measures), tree);
  return tree;
}

PatchTree BuildPatchTreeShape(const PatchArray& patches, std::size_t besideCount,
                              const std::function<void(std::size_t)>& beside) {
  PatchTree tree;
  if (patches.empty()) {
    ParallelFor(besideCount, 1, [&](std::size_t first, std::size_t last) {
      for (std::size_t task = first; task < last; ++task) beside(task);
    });
    return tree;
  }
  {
    common::LargeVector<TreeItem> items(patches.size());
    tree.order.resize(patches.size());
    ParallelFor(patches.size(), kBoundsChunk, [&](std::size_t begin, std::size_t end) {
      for (std::size_t p = begin; p < end; ++p) {
        items[p] = MakeTreeItem(patches[p]);
        tree.order[p] = static_cast<std::int32_t>(p);
      }
    });
    BuildTree(tree, items, besideCount, beside);
  }
  MarkPieceRoots(tree);
  return tree;
}

void CompletePatchTree(PatchMeasures measures, PatchTree& tree) {
  if (tree.nodes.empty()) return;
  tree.lumelBounds = std::move(measures.lumelBounds);
  tree.reach = std::move(measures.reach);
  tree.cornerBounds = std::move(measures.cornerBounds);
  MeasureNodeReach(tree);
}

}  // namespace baker
