// The shadow search over the patch tree.
//
// How the boxes are searched. The tree's shape is fixed for the run, from the boxes
// of the patches' corners (surface area heuristic). For each light, BoxLight
// (light_boxes.cpp) gives a blocking box to the patches that may block a segment
// within reach and the box around its children's to every node it walks; the nodes
// it leaves out get an empty box, so the search never goes below them, and the few
// occluders found outside the walk (extras) are tested one by one. The receiving
// patches of one leaf gather once, together, the patches whose boxes some segment
// from the light to the box of their lumels' d can meet (every segment of one of
// their lumels is such a segment; rounding each lumel's d is monotonic, so the
// rounded d of the lumel box's corners bound it); each lumel then tests its own
// segment against those boxes, skipping its own patch, and asks SegmentBlocked about
// the ones it meets. Blocking is an OR over the occluders, so the order of the visits,
// or a patch visited twice, cannot change a lit flag.

#include "baker/lighting/shadow/shadow_search.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <utility>

#include "baker/lighting/shadow/blocking_box.h"
#include "baker/lighting/shadow/sweep.h"

namespace baker {

SegmentBox LumelEnds(const PatchTree::LumelBounds& bounds, Vec3 light) {
  // Rounding is monotonic: lo - light rounds to at most the d of any lumel, hi - light
  // to at least it.
  const Vec3 lo = Sub(bounds.lo, light);
  const Vec3 hi = Sub(bounds.hi, light);
  return {{lo.x, lo.y, lo.z}, {hi.x, hi.y, hi.z}};
}

ShadowSearch::ShadowSearch(const PatchTree& tree, const PatchArray& patches, LightBoxes& boxes)
    : tree_(tree), patches_(patches), boxes_(boxes) {}

void ShadowSearch::EnsurePrepared(std::size_t p) const {
  const std::uint32_t ready = boxes_.serial;
  std::atomic_ref<std::uint32_t> state(boxes_.prepared[p].serial);
  for (;;) {
    std::uint32_t seen = state.load(std::memory_order_acquire);
    if (seen == ready) return;
    if (seen == ready - 1) {
      std::this_thread::yield();  // another thread prepares it
      continue;
    }
    if (!state.compare_exchange_strong(seen, ready - 1, std::memory_order_acquire)) continue;
    std::uint32_t entry = 0;
    try {
      entry = boxes_.planes.Add();
    } catch (...) {
      // Out of memory: the patch is left unprepared, so that no thread waits for it.
      state.store(seen, std::memory_order_release);
      throw;
    }
    PrepareShadowPlanes(patches_[p], boxes_.light, boxes_.planes[entry]);
    boxes_.prepared[p].entry = entry;
    state.store(ready, std::memory_order_release);
    return;
  }
}

template <class Visit>
bool ShadowSearch::Search(Vec3 d, std::size_t receiver, const Visit& visit) const {
  const Ray ray = MakeRay(d);
  // Below kSurfaceDepth every split halves the patches: the stack holds at most one
  // node per level.
  std::int32_t stack[PatchTree::kMaxDepth];
  int depth = 0;
  if (!tree_.nodes.empty() && Meets(ray, boxes_.nodeBoxes[0])) stack[depth++] = 0;
  while (depth > 0) {
    const auto at = static_cast<std::size_t>(stack[--depth]);
    const PatchTree::Node& node = tree_.nodes[at];
    if (node.count > 0) {
      // A leaf whose box a segment meets was visited by the light's walk.
      const StoredBox* leafBoxes = boxes_.patchBoxes.data() + boxes_.leafBoxes[at];
      for (std::int32_t e = node.first; e < node.first + node.count; ++e) {
        const auto place = static_cast<std::size_t>(e);
        const auto p = static_cast<std::size_t>(tree_.order[place]);
        if (p == receiver || !Meets(ray, leafBoxes[e - node.first])) continue;
        if (visit(p)) return true;
      }
      continue;
    }
    for (std::int32_t child = node.first; child < node.first + 2; ++child) {
      if (Meets(ray, boxes_.nodeBoxes[static_cast<std::size_t>(child)])) stack[depth++] = child;
    }
  }
  for (std::size_t i = 0; i < boxes_.extras.size(); ++i) {
    const auto p = static_cast<std::size_t>(boxes_.extras[i]);
    if (p != receiver && Meets(ray, boxes_.extraBoxes[i]) && visit(p)) return true;
  }
  return false;
}

void Candidates::MakeRoom(std::size_t more) {
  const std::size_t room = count_ + more;
  if (patches_.size() < room) patches_.resize(room);
  if (boxes_.size() < room) boxes_.resize(room);
  if (pairs_.size() < (room + 1) / 2) pairs_.resize((room + 1) / 2);
}

void Candidates::MoveToFront(std::size_t i) {
  if (i == 0) return;
  std::swap(patches_[0], patches_[i]);
  std::swap(boxes_[0], boxes_[i]);
  BoxPair& front = pairs_[0];
  BoxPair& pair = pairs_[i / 2];
  for (int side = 0; side < 2; ++side) {
    for (int a = 0; a < 3; ++a) std::swap(front.bound[side][a][0], pair.bound[side][a][i % 2]);
  }
}

namespace {

// The ends that matter lie within reach on every axis.
Sweep SweepWithinReach(const SegmentBox& ends) {
  SegmentBox within = ends;
  const SegmentBox reach = ReachBox();
  for (int a = 0; a < 3; ++a) {
    within.lo[a] = std::max(within.lo[a], reach.lo[a]);
    within.hi[a] = std::min(within.hi[a], reach.hi[a]);
  }
  return MakeSweep(within);
}

}  // namespace

void ShadowSearch::Narrow(const SegmentBox& ends, const Candidates& gathered,
                          Candidates& found) const {
  found.Clear();
  const Sweep sweep = SweepWithinReach(ends);
  found.MakeRoom(gathered.size());
  for (std::size_t i = 0; i < gathered.size(); ++i) {
    found.Offer(SweepMeets(sweep, gathered.box(i)), gathered[i], gathered.box(i));
  }
}

void ShadowSearch::Gather(const SegmentBox& ends, Candidates& found) const {
  found.Clear();
  const Sweep sweep = SweepWithinReach(ends);
  std::int32_t stack[PatchTree::kMaxDepth];
  int depth = 0;
  if (!tree_.nodes.empty() && SweepMeets(sweep, boxes_.nodeBoxes[0])) stack[depth++] = 0;
  while (depth > 0) {
    const auto at = static_cast<std::size_t>(stack[--depth]);
    const PatchTree::Node& node = tree_.nodes[at];
    if (node.count > 0) {
      // Whether a patch is taken is hard to foresee: each is offered without a branch.
      found.MakeRoom(static_cast<std::size_t>(node.count));
      const StoredBox* leafBoxes = boxes_.patchBoxes.data() + boxes_.leafBoxes[at];
      for (std::int32_t e = node.first; e < node.first + node.count; ++e) {
        const auto place = static_cast<std::size_t>(e);
        const StoredBox& box = leafBoxes[e - node.first];
        found.Offer(SweepMeets(sweep, box), tree_.order[place], box);
      }
      continue;
    }
    for (std::int32_t child = node.first; child < node.first + 2; ++child) {
      if (SweepMeets(sweep, boxes_.nodeBoxes[static_cast<std::size_t>(child)]))
        stack[depth++] = child;
    }
  }
  found.MakeRoom(boxes_.extras.size());
  for (std::size_t i = 0; i < boxes_.extras.size(); ++i) {
    const StoredBox& box = boxes_.extraBoxes[i];
    found.Offer(SweepMeets(sweep, box), boxes_.extras[i], box);
  }
}

int Candidates::PairMeets(const Ray& ray, std::size_t pair) const {
  // The products and comparisons of Meets, lane by lane: maxpd and minpd keep their
  // second operand where the first is not a number, as Meets skips such a bound.
  const BoxPair& boxes = pairs_[pair];
  __m128d from = _mm_setzero_pd();
  __m128d to = _mm_set1_pd(1.0);
  for (int a = 0; a < 3; ++a) {
    const __m128d inverse = _mm_set1_pd(ray.inverse[a]);
    const int nearSide = ray.nearSide[a];
    from = _mm_max_pd(_mm_mul_pd(_mm_load_pd(boxes.bound[nearSide][a]), inverse), from);
    to = _mm_min_pd(_mm_mul_pd(_mm_load_pd(boxes.bound[1 - nearSide][a]), inverse), to);
  }
  // The second lane of the last pair may hold no candidate.
  const int taken = 2 * pair + 1 < count_ ? 3 : 1;
  return _mm_movemask_pd(_mm_cmple_pd(from, to)) & taken;
}

std::int32_t ShadowSearch::BlockerAmong(Vec3 d, Candidates& candidates,
                                        std::size_t receiver) const {
  const Ray ray = MakeRay(d);
  for (std::size_t pair = 0; pair < candidates.pairs(); ++pair) {
    const int meets = candidates.PairMeets(ray, pair);
    for (int lane = 0; lane < 2; ++lane) {
      if ((meets & (1 << lane)) == 0) continue;
      const std::size_t i = 2 * pair + static_cast<std::size_t>(lane);
      const std::int32_t p = candidates[i];
      const auto o = static_cast<std::size_t>(p);
      if (o == receiver) continue;
      EnsurePrepared(o);
      if (SegmentBlocked(d, Planes(o))) {
        // Neighbouring lumels are often blocked by the same patches: the next ones ask
        // this one early.
        candidates.MoveToFront(i);
        return p;
      }
    }
  }
  return -1;
}

bool ShadowSearch::Blocked(Vec3 d, std::size_t receiver) const {
  return Search(d, receiver, [&](std::size_t p) {
    EnsurePrepared(p);
    return SegmentBlocked(d, Planes(p));
  });
}

std::size_t ShadowSearch::CountCandidates(Vec3 d, std::size_t receiver) const {
  std::size_t count = 0;
  Search(d, receiver, [&](std::size_t) {
    ++count;
    return false;
  });
  return count;
}

}  // namespace baker
