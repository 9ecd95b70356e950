// The map as a 3D page: every drawable face with its lightmap coordinates and page,
// the pages' texels, the lights, and where the first-person view starts.
#include <algorithm>
#include <cmath>
#include <functional>

#include "tools/inspect/html_page.h"
#include "tools/inspect/map_inspect.h"

using common::MapFace;
using common::MapVertex;

using baker::AreaGroup;
using baker::AreaPart;
using baker::kLightmapPageSide;
using baker::kLightmapPageTexels;
using baker::MapData;
using baker::MapLight;
using baker::MapObject;
using baker::PolygonSet;

namespace inspect {

namespace {

// Stands in the face's page number when the face is unlit or names a page the map does not have.
constexpr std::uint16_t kNoPage = 0xFFFF;

Vec3 Position(const MapVertex& vertex) {
  return {vertex.position[0], vertex.position[1], vertex.position[2]};
}

// The face can be drawn: 3 or 4 corners, each a vertex of the set at a finite place.
bool Drawable(const PolygonSet& set, const MapFace& face) {
  // The order matters: the count bounds the loop over the corners, and each index is checked
  // before its vertex is read. Places that are not finite would spoil the bounding box and the ray
  // distances.
  if (face.cornerCount != 3 && face.cornerCount != 4) return false;
  for (int c = 0; c < face.cornerCount; ++c) {
    if (face.corners[c] >= set.vertices.size()) return false;
    if (!IsFinite(Position(set.vertices[face.corners[c]]))) return false;
  }
  return true;
}

struct Triangle {
  Vec3 a;
  Vec3 b;
  Vec3 c;
};

// Every drawable face of the map as triangles, a fan from corner 0.
std::vector<Triangle> MapTriangles(const MapData& map) {
  std::vector<Triangle> triangles;
  ForEachPolygonSet(map, [&](const PolygonSet& set, bool, const std::string&) {
    for (const MapFace& face : set.faces) {
      if (!Drawable(set, face)) continue;
      // A triangle gives one step; a quad gives two, with corners 0 1 2 and 0 2 3.
      for (int t = 0; t + 2 < face.cornerCount; ++t) {
        triangles.push_back({Position(set.vertices[face.corners[0]]),
                             Position(set.vertices[face.corners[t + 1]]),
                             Position(set.vertices[face.corners[t + 2]])});
      }
    }
  });
  return triangles;
}

// Distance along the unit direction to the nearest triangle from either side;
// limit when nothing is nearer.
float RayDistance(const std::vector<Triangle>& triangles, Vec3 origin, Vec3 direction,
                  float limit) {
  // This is the Möller-Trumbore test: u and v are the hit's weights for corners b and c, and
  // distance is measured in lengths of direction, hence the need for a unit vector.
  float nearest = limit;
  for (const Triangle& t : triangles) {
    const Vec3 e1 = Sub(t.b, t.a);
    const Vec3 e2 = Sub(t.c, t.a);
    const Vec3 p = Cross(direction, e2);
    const float det = Dot(e1, p);
    // A determinant near zero means that the ray runs parallel to the triangle or the triangle has
    // no area. Testing its size and not its sign lets hits from both sides count.
    if (std::fabs(det) < 1e-12f) continue;
    const Vec3 s = Sub(origin, t.a);
    const float u = Dot(s, p) / det;
    if (u < 0.0f || u > 1.0f) continue;
    const Vec3 q = Cross(s, e1);
    const float v = Dot(direction, q) / det;
    if (v < 0.0f || u + v > 1.0f) continue;
    const float distance = Dot(e2, q) / det;
    // Only hits ahead of the origin count, so a surface that the origin lies on does not block its
    // own ray.
    if (distance > 0.0f && distance < nearest) nearest = distance;
  }
  return nearest;
}

Vec3 Along(Vec3 origin, Vec3 direction, float distance) {
  return {origin.x + direction.x * distance, origin.y + direction.y * distance,
          origin.z + direction.z * distance};
}

}  // namespace

Vec3 LightWorldPosition(const MapLight& light) {
  // For example, (1, 2, 3) in the file is (10, 20, -30) in the world.
  return {10.0f * light.position[0], 10.0f * light.position[1], -10.0f * light.position[2]};
}

MapStartView StartView(const MapData& map) {
  const std::vector<Triangle> triangles = MapTriangles(map);
  // The box starts inside out, so the first corner sets both ends.
  Vec3 low{INFINITY, INFINITY, INFINITY};
  Vec3 high{-INFINITY, -INFINITY, -INFINITY};
  for (const Triangle& t : triangles) {
    for (const Vec3& p : {t.a, t.b, t.c}) {
      low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
      high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
  }
  MapStartView view;
  // Without triangles the box is still infinite, so the default view is returned before anything
  // is computed from it.
  if (triangles.empty()) return view;
  // Halving before adding keeps the sum of two very large coordinates from overflowing.
  const Vec3 centre{low.x / 2 + high.x / 2, low.y / 2 + high.y / 2, low.z / 2 + high.z / 2};
  const Vec3 extent = Sub(high, low);
  // The box's diagonal: no two points of the map's faces are farther apart. It serves as the ray
  // limit, so a ray that leaves through an opening still gives a usable length.
  const float reach = std::sqrt(Dot(extent, extent));
  const MapLight* first = nullptr;
  for (const MapLight& light : map.lights) {
    if (IsFinite(LightWorldPosition(light))) {
      first = &light;
      break;
    }
  }
  if (first == nullptr) {
    // No light to look at: from the middle of the map toward -z.
    view.eye = centre;
    return view;
  }
  // Candidate places step back from the first light along eight horizontal
  // directions; the one that sees the light from farthest wins, as long as it has
  // a quarter of that distance free around it.
  const Vec3 light = LightWorldPosition(*first);
  // The square root of one half makes the diagonal directions unit vectors, as RayDistance
  // requires.
  constexpr float kDiagonal = 0.70710677f;
  const Vec3 directions[8] = {
      {0, 0, 1},  {kDiagonal, 0, kDiagonal},   {1, 0, 0},  {kDiagonal, 0, -kDiagonal},
      {0, 0, -1}, {-kDiagonal, 0, -kDiagonal}, {-1, 0, 0}, {-kDiagonal, 0, kDiagonal}};
  // If every candidate is blocked, the eye stays at the light itself.
  Vec3 eye = light;
  float bestScore = -1.0f;
  for (const Vec3& direction : directions) {
    // With a wall 100 units from the light, the candidates stand 80, 60 and 40 units away from it.
    const float open = RayDistance(triangles, light, direction, reach);
    for (const float share : {0.8f, 0.6f, 0.4f}) {
      const Vec3 candidate = Along(light, direction, open * share);
      const Vec3 toLight = Sub(light, candidate);
      const float lightDistance = std::sqrt(Dot(toLight, toLight));
      // RayDistance returns its limit when it meets nothing, so a smaller result means a face lies
      // between the candidate and the light.
      if (RayDistance(triangles, candidate, Normalise(toLight), lightDistance) < lightDistance) {
        continue;  // something stands between
      }
      float room = reach;
      for (const Vec3& around : directions) {
        room = std::min(room, RayDistance(triangles, candidate, around, reach));
      }
      // Cramped places lose score. At 80 units from the light, 20 units of room give min(80, 80) =
      // 80, but 10 units give only 40, less than a place at 60 with 15 free.
      const float score = std::min(lightDistance, 4 * room);
      // Ties keep the earlier candidate. The starting score of -1 lets even a score of 0 replace
      // the fallback.
      if (score > bestScore) {
        bestScore = score;
        eye = candidate;
      }
    }
  }
  // Halfway between floor and ceiling when there are both.
  const float down = RayDistance(triangles, eye, {0, -1, 0}, INFINITY);
  const float up = RayDistance(triangles, eye, {0, 1, 0}, INFINITY);
  // With 30 units below and 50 above, the eye rises by 10 and has 40 on each side. The infinite
  // limit in both calls is what tells a miss from a distant hit.
  if (std::isfinite(down) && std::isfinite(up)) eye.y += (up - down) / 2;
  view.eye = eye;
  // Turned to the light, half as steep, so that the floor shows too.
  const Vec3 look = Sub(light, eye);
  const Vec3 toward = Normalise({look.x, look.y / 2, look.z});
  // An eye at the light has no direction to look in; the default toward -z then stays.
  if (Dot(toward, toward) > 0.0f) view.forward = toward;
  return view;
}

std::string MapPage(const MapData& map, const std::string& name, std::int64_t& facesLeftOut) {
  facesLeftOut = 0;
  std::vector<std::uint8_t> cornerCounts;
  std::vector<std::uint32_t> faceSets;
  std::vector<std::uint32_t> faceNumbers;
  std::vector<std::uint16_t> facePages;
  std::vector<float> positions;
  std::vector<float> lightmapCoords;
  std::string sets;
  std::uint32_t setIndex = 0;
  std::int64_t litFaces = 0;
  Vec3 low{INFINITY, INFINITY, INFINITY};
  Vec3 high{-INFINITY, -INFINITY, -INFINITY};
  ForEachPolygonSet(map, [&](const PolygonSet& set, bool lit, const std::string& label) {
    // Builds a JSON array of [label, lit] pairs, such as [["area 0 own set",1],["object 3 set
    // A",0]]. The outer bracket opens with the first set and closes after the walk.
    sets += sets.empty() ? "[[" : ",[";
    sets += JsonString(label);
    sets += lit ? ",1]" : ",0]";
    for (std::size_t f = 0; f < set.faces.size(); ++f) {
      const MapFace& face = set.faces[f];
      if (!Drawable(set, face)) {
        ++facesLeftOut;
        continue;
      }
      // Read as unsigned, a page of -1 becomes 65535. The comparison below is made in int, so a
      // negative pageCount matches no page either.
      const auto page = static_cast<std::uint16_t>(face.lightmapPage);
      litFaces += lit ? 1 : 0;
      cornerCounts.push_back(static_cast<std::uint8_t>(face.cornerCount));
      faceSets.push_back(setIndex);
      // The face's index within its set, not a running number, so faces left out leave gaps and
      // the rest keep their numbers from the map.
      faceNumbers.push_back(static_cast<std::uint32_t>(f));
      facePages.push_back(lit && page < map.pageCount ? page : kNoPage);
      // Corners are written out for each face and not shared, because lightmap coordinates belong
      // to a face's corner and not to the vertex.
      for (int c = 0; c < face.cornerCount; ++c) {
        const Vec3 p = Position(set.vertices[face.corners[c]]);
        positions.insert(positions.end(), {p.x, p.y, p.z});
        lightmapCoords.insert(lightmapCoords.end(),
                              {face.lightmapCoords[c][0], face.lightmapCoords[c][1]});
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
      }
    }
    // Advances even for a set with no drawable face, which keeps the numbers in faceSets in step
    // with the entries of sets.
    ++setIndex;
  });
  // Without faces the box would still hold infinities, so both ends are reset.
  if (cornerCounts.empty()) low = high = {};
  sets += sets.empty() ? "[]" : "]";

  const MapStartView start = StartView(map);
  const auto pageCount = static_cast<std::uint32_t>(std::max(map.pageCount, 0));
  PageData data;
  // The block carries no tags or offsets. These five counts give the lengths of the arrays that
  // follow, so the order of the writes is the format and must change together with the script that
  // reads it.
  data.U32(pageCount);
  data.U32(setIndex);
  data.U32(static_cast<std::uint32_t>(cornerCounts.size()));
  data.U32(static_cast<std::uint32_t>(positions.size() / 3));
  data.U32(static_cast<std::uint32_t>(map.lights.size()));
  // Reads x, y and z as three floats in a row, so the members of Vec3 must stay adjacent and in
  // this order.
  for (const Vec3& v : {low, high, start.eye, start.forward}) data.F32s(&v.x, 3);
  data.U8s(cornerCounts);
  data.U32s(faceSets);
  data.U32s(faceNumbers);
  data.U16s(facePages);
  data.F32s(positions.data(), positions.size());
  data.F32s(lightmapCoords.data(), lightmapCoords.size());
  // Each light takes seven words, 28 bytes: place, colour, kind bits.
  for (const MapLight& light : map.lights) {
    const Vec3 p = LightWorldPosition(light);
    data.F32s(&p.x, 3);
    data.F32s(light.colour, 3);
    data.U32(light.kindBits);
  }
  std::vector<std::uint8_t> texels(std::size_t{pageCount} * kLightmapPageTexels * 3);
  for (std::uint32_t p = 0; p < pageCount; ++p) {
    const std::uint32_t* page = map.pages[p].texels;
    std::uint8_t* out = texels.data() + std::size_t{p} * kLightmapPageTexels * 3;
    for (int t = 0; t < kLightmapPageTexels; ++t) {
      // The lowest byte comes first and the top byte is dropped: 0x00302010 is stored as 10 20 30.
      out[3 * t] = static_cast<std::uint8_t>(page[t] & 0xFF);
      out[3 * t + 1] = static_cast<std::uint8_t>((page[t] >> 8) & 0xFF);
      out[3 * t + 2] = static_cast<std::uint8_t>((page[t] >> 16) & 0xFF);
    }
  }
  data.U8s(texels);

  // AssemblePage inserts this text unescaped, so the name goes through JsonString here, as the
  // labels did above.
  const std::string info =
      "{\"name\":" + JsonString(name) + ",\"faces\":" + std::to_string(cornerCounts.size()) +
      ",\"litFaces\":" + std::to_string(litFaces) +
      ",\"facesLeftOut\":" + std::to_string(facesLeftOut) +
      ",\"pages\":" + std::to_string(pageCount) +
      ",\"pageSide\":" + std::to_string(kLightmapPageSide) + ",\"sets\":" + sets + "}";
  return AssemblePage(PageKind::Map, name, info, data);
}

}  // namespace inspect
