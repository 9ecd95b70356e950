// What a map holds, in a few lines, and the walk over its polygon sets that the
// views and the page share.
#include <cinttypes>

#include "tools/inspect/map_inspect.h"

using common::MapFace;

using baker::AreaGroup;
using baker::AreaPart;
using baker::kLightmapPageTexels;
using baker::LightmapPage;
using baker::MapData;
using baker::MapLight;
using baker::MapObject;
using baker::PolygonSet;

namespace inspect {

namespace {

// Counts what a map holds and prints the counts. SummariseMap passes the sets to AddSet, which
// sorts their sets and faces into lit and unlit totals, and then, for a baked map, measures the
// pages and checks the lit faces against them. PrintMapSummary works from the finished MapSummary
// alone and needs no map. ForEachPolygonSet goes through the same sets in the same order and hands
// them to a callback with a lit flag and a label. A group's baseSet and an object's setC are unlit
// and the other sets lit; the walks here must agree on that.
void AddSet(const PolygonSet& set, bool lit, MapSummary& summary) {
  (lit ? summary.litSets : summary.unlitSets) += 1;
  (lit ? summary.litFaces : summary.unlitFaces) += static_cast<std::int64_t>(set.faces.size());
  summary.vertices += static_cast<std::int64_t>(set.vertices.size());
}

// A texel counts as filled when any of its low 24 bits is set, so 0xFF000000 is empty and
// 0x00000100 is filled. The result runs from 0 to 1 and assumes the page holds kLightmapPageTexels
// texels.
double FilledShare(const LightmapPage& page) {
  int filled = 0;
  for (std::uint32_t texel : page.texels) filled += (texel & 0xFFFFFFu) != 0 ? 1 : 0;
  return static_cast<double>(filled) / kLightmapPageTexels;
}

}  // namespace

// When baked is true, map.pages must hold at least pageCount pages, since they are indexed without
// a check.
MapSummary SummariseMap(const MapData& map, bool baked) {
  MapSummary summary;
  summary.areas = static_cast<std::int32_t>(map.areas.size());
  for (const auto& area : map.areas) {
    AddSet(area->ownSet, true, summary);
    summary.parts += static_cast<std::int32_t>(area->parts.size());
    for (const AreaPart& part : area->parts) AddSet(part.set, true, summary);
    summary.groups += static_cast<std::int32_t>(area->groups.size());
    for (const AreaGroup& group : area->groups) {
      AddSet(group.baseSet, false, summary);
      summary.furtherSets += static_cast<std::int32_t>(group.furtherSets.size());
      for (const PolygonSet& set : group.furtherSets) AddSet(set, true, summary);
    }
  }
  summary.objects = static_cast<std::int32_t>(map.objects.size());
  for (const MapObject& object : map.objects) {
    AddSet(object.setA, true, summary);
    AddSet(object.setB, true, summary);
    AddSet(object.setC, false, summary);
  }
  summary.lights = static_cast<std::int32_t>(map.lights.size());
  for (const MapLight& light : map.lights) {
    // The two bits are tested apart: a light with kindBits 3 counts in both totals and one with 0
    // in neither, so the totals need not add up to the number of lights.
    summary.pointLights += (light.kindBits & 2u) != 0 ? 1 : 0;
    summary.directedLights += (light.kindBits & 1u) != 0 ? 1 : 0;
  }

  summary.baked = baked;
  // An unbaked map gets 0 pages whatever pageCount says, which also leaves pageFill empty and fill
  // at 0.
  summary.pages = baked ? map.pageCount : 0;
  double total = 0.0;
  for (std::int32_t p = 0; p < summary.pages; ++p) {
    summary.pageFill.push_back(FilledShare(map.pages[static_cast<std::size_t>(p)]));
    total += summary.pageFill.back();
  }
  // The plain mean is the share over all texels, because each page was divided by the same texel
  // count: pages at 0.5 and 1.0 give 0.75. The test keeps a map without pages from dividing by
  // zero.
  summary.fill = summary.pages > 0 ? total / summary.pages : 0.0;
  if (baked) {
    // A const walk over the lit faces in baking order.
    auto count = [&](const PolygonSet& set) {
      for (const MapFace& face : set.faces) {
        // As an unsigned 16-bit number the page can't be negative, so one comparison finds each
        // bad value: with 3 pages, 0 to 2 pass, while 3 and 65535 are counted.
        const auto page = static_cast<std::uint16_t>(face.lightmapPage);
        summary.facesWithoutPage += page >= summary.pages ? 1 : 0;
      }
    };
    for (const auto& area : map.areas) {
      count(area->ownSet);
      for (const AreaPart& part : area->parts) count(part.set);
      // Only the further sets are counted here; baseSet, like setC of the objects below, is unlit
      // and its faces need no page.
      for (const AreaGroup& group : area->groups) {
        for (const PolygonSet& set : group.furtherSets) count(set);
      }
    }
    for (const MapObject& object : map.objects) {
      count(object.setA);
      count(object.setB);
    }
  }
  return summary;
}

void PrintMapSummary(const MapSummary& s, const std::string& name, std::FILE* out) {
  std::fprintf(out, "map %s\n", name.c_str());
  std::fprintf(out, "areas: %d (%d parts, %d groups with %d further sets)\n", s.areas, s.parts,
               s.groups, s.furtherSets);
  std::fprintf(out, "objects: %d\n", s.objects);
  std::fprintf(out, "polygon sets: %d lit, %d unlit\n", s.litSets, s.unlitSets);
  std::fprintf(out, "faces: %" PRId64 " lit, %" PRId64 " unlit; vertices: %" PRId64 "\n",
               s.litFaces, s.unlitFaces, s.vertices);
  std::fprintf(out, "lights: %d (%d with a point term, %d with a directed term)\n", s.lights,
               s.pointLights, s.directedLights);
  // Without a bake the page figures are all zero and would read like empty pages, so the summary
  // ends here.
  if (!s.baked) {
    std::fprintf(out, "lightmap pages: none, the map is not baked\n");
    return;
  }
  std::fprintf(out, "lightmap pages: %d, %.1f %% of their texels filled\n", s.pages,
               100.0 * s.fill);
  for (std::size_t p = 0; p < s.pageFill.size(); ++p) {
    std::fprintf(out, "  page %zu: %.1f %% filled\n", p, 100.0 * s.pageFill[p]);
  }
  if (s.facesWithoutPage > 0) {
    std::fprintf(out, "lit faces naming no page of the map: %" PRId64 "\n", s.facesWithoutPage);
  }
}

// The label is a temporary that ends with the call, so a visitor that keeps it must copy it; the
// set is a reference into the map. Indices count from 0, as in "area 0 group 2 further set 1".
void ForEachPolygonSet(
    const MapData& map,
    const std::function<void(const PolygonSet&, bool, const std::string&)>& visit) {
  for (std::size_t a = 0; a < map.areas.size(); ++a) {
    const std::string area = "area " + std::to_string(a);
    visit(map.areas[a]->ownSet, true, area + " own set");
    const std::vector<AreaPart>& parts = map.areas[a]->parts;
    for (std::size_t p = 0; p < parts.size(); ++p) {
      visit(parts[p].set, true, area + " part " + std::to_string(p));
    }
    const std::vector<AreaGroup>& groups = map.areas[a]->groups;
    for (std::size_t g = 0; g < groups.size(); ++g) {
      const std::string group = area + " group " + std::to_string(g);
      visit(groups[g].baseSet, false, group + " base set");
      for (std::size_t s = 0; s < groups[g].furtherSets.size(); ++s) {
        visit(groups[g].furtherSets[s], true, group + " further set " + std::to_string(s));
      }
    }
  }
  for (std::size_t o = 0; o < map.objects.size(); ++o) {
    const std::string object = "object " + std::to_string(o);
    visit(map.objects[o].setA, true, object + " set A");
    visit(map.objects[o].setB, true, object + " set B");
    visit(map.objects[o].setC, false, object + " set C");
  }
}

}  // namespace inspect
