#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "baker/lighting/bake_driver.h"
#include "baker/lighting/light_transfer.h"
#include "baker/lighting/parallel_for.h"
#include "tests/baker/lighting/bake_fixture.h"

using namespace baker;

namespace {

// The lumel boxes that CreatePatches finds while filling the grids are those of the
// filled grids, and a grid with positions that are not finite (a corner 0 that is
// not) is marked.
TEST(PatchTree, LumelBoundsMatchTheFilledGrids) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  MapData map;
  PolygonSet& set = AddArea(map);
  AddSquare(set);
  AddFlatSquare(set, 40, -30, 12, 7.5f);
  mapbuild::AddQuad(set, {kNaN, 0, 5}, {20, 0, 5}, {20, 20, 5}, {0, 20, 5}, kWarmTexture);
  mapbuild::AddQuad(set, {0, kInf, 5}, {20, 0, 5}, {20, 20, 5}, {0, 20, 5}, kWarmTexture);
  BakeScene scene;
  (void)CreatePatches(map, scene);
  ASSERT_EQ(scene.tree.lumelBounds.size(), scene.patches.size());
  const bool finite[] = {true, true, false, false};
  for (std::size_t p = 0; p < scene.patches.size(); ++p) {
    SCOPED_TRACE(p);
    const PatchTree::LumelBounds& kept = scene.tree.lumelBounds[p];
    const PatchTree::LumelBounds measured = LumelBoundsOf(scene.patches[p]);
    EXPECT_EQ(kept.finite, finite[p]);
    EXPECT_EQ(measured.finite, finite[p]);
    if (!finite[p]) continue;
    EXPECT_EQ(std::memcmp(&kept.lo, &measured.lo, sizeof kept.lo), 0);
    EXPECT_EQ(std::memcmp(&kept.hi, &measured.hi, sizeof kept.hi), 0);
  }
  EXPECT_EQ(scene.tree.lumelBounds[0].lo.x, -10.0f);
  EXPECT_EQ(scene.tree.lumelBounds[0].hi.y, 20.0f);
}

// Whether tree's nodes are numbered as a depth-first build numbers them: the root is
// node 0, a node's two children are the next two nodes free when it is split, and the
// left child's subtree takes its nodes before the right child's children.
bool NumberedDepthFirst(const PatchTree& tree) {
  std::size_t next = 1;
  std::vector<std::int32_t> stack{0};
  while (!stack.empty()) {
    const PatchTree::Node node = tree.nodes[static_cast<std::size_t>(stack.back())];
    stack.pop_back();
    if (node.count > 0) continue;
    if (static_cast<std::size_t>(node.first) != next) return false;
    next += 2;
    stack.push_back(node.first + 1);
    stack.push_back(node.first);
  }
  return next == tree.nodes.size();
}

// The shape of the tree is the same on every number of threads, numbered depth first,
// with every patch in one leaf of at most a few dozen: a few thousand squares scattered
// in clusters, some on the same spot, so that both kinds of split and the parts built
// level by level and subtree by subtree all take part.
TEST(PatchTree, ShapeIsTheSameOnEveryNumberOfThreads) {
  MapData map;
  PolygonSet& set = AddArea(map);
  std::uint32_t state = 12345;
  const auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
  };
  for (int i = 0; i < 6000; ++i) {
    const float cluster = static_cast<float>(i % 7) * 900.0f;
    const bool stacked = i % 11 == 0;
    AddFlatSquare(set, stacked ? 50.0f : cluster + 800.0f * next(),
                  stacked ? 50.0f : 800.0f * next(), 300.0f * next(), 4.0f);
  }
  PatchTree first;
  for (const int threads : {1, 2, 5, ParallelThreads() + 3}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    SetParallelThreads(threads);
    BakeScene scene;
    (void)CreatePatches(map, scene);
    const PatchTree& tree = scene.tree;
    ASSERT_EQ(tree.order.size(), 6000u);
    EXPECT_TRUE(NumberedDepthFirst(tree));
    std::vector<int> leafOf(6000, 0);
    for (const PatchTree::Node& node : tree.nodes) {
      EXPECT_LE(node.count, 24);
      for (std::int32_t e = node.first; node.count > 0 && e < node.first + node.count; ++e) {
        ++leafOf[static_cast<std::size_t>(tree.order[static_cast<std::size_t>(e)])];
      }
    }
    EXPECT_EQ(std::count(leafOf.begin(), leafOf.end(), 1), 6000);
    if (threads == 1) {
      first = tree;
      continue;
    }
    ASSERT_EQ(tree.nodes.size(), first.nodes.size());
    EXPECT_EQ(std::memcmp(tree.nodes.data(), first.nodes.data(),
                          tree.nodes.size() * sizeof(PatchTree::Node)),
              0);
    EXPECT_TRUE(tree.order == first.order);
    EXPECT_TRUE(tree.pieceRoot == first.pieceRoot);
  }
  SetParallelThreads(0);
}

}  // namespace
