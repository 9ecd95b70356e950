// Draws the converter's program icon, a shaded cube on a rounded tile, and writes
// it as a PNG file: make_program_icon <output.png>.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// One design unit is one pixel here. The tile follows this size but the cube's corners in main are
// fixed numbers, so changing it alone leaves the cube at its old size and place.
constexpr int kSize = 64;
constexpr int kSamples = 4;  // per axis, for smooth edges

struct Point {
  double x, y;
};
struct Colour {
  double r, g, b;
};

// Inside a convex polygon given counter-clockwise or clockwise.
bool Inside(const std::vector<Point>& polygon, Point p) {
  int sign = 0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    Point a = polygon[i];
    Point b = polygon[(i + 1) % polygon.size()];
    double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    int s = cross > 0 ? 1 : (cross < 0 ? -1 : 0);
    // A point on an edge's line has no side, so borders count as inside and neighbouring faces
    // leave no gap between them.
    if (s == 0) continue;
    if (sign == 0) sign = s;
    if (s != sign) return false;
  }
  return true;
}

bool InsideRoundedTile(Point p) {
  constexpr double kMargin = 2.0;
  constexpr double kRadius = 12.0;
  double lo = kMargin + kRadius;
  double hi = kSize - kMargin - kRadius;
  // The nearest point of the inner square, 14 to 50 on both axes. Only near a corner can the
  // distance to it exceed the radius: (3, 3) clamps to (14, 14), and 121 + 121 = 242 is more than
  // 144, so it lies outside.
  double cx = p.x < lo ? lo : (p.x > hi ? hi : p.x);
  double cy = p.y < lo ? lo : (p.y > hi ? hi : p.y);
  if (p.x < kMargin || p.y < kMargin || p.x > kSize - kMargin || p.y > kSize - kMargin) {
    return false;
  }
  return (p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy) <= kRadius * kRadius;
}

struct Layer {
  std::vector<Point> polygon;
  Colour colour;
};

// The colour and coverage of one pixel: the last layer that covers a sample wins.
std::array<std::uint8_t, 4> Shade(int px, int py, const std::vector<Layer>& layers) {
  double r = 0, g = 0, b = 0, covered = 0;
  for (int sy = 0; sy < kSamples; ++sy) {
    for (int sx = 0; sx < kSamples; ++sx) {
      Point p{px + (sx + 0.5) / kSamples, py + (sy + 0.5) / kSamples};
      // A sample off the tile adds neither colour nor coverage, which also clips the layers to the
      // tile.
      if (!InsideRoundedTile(p)) continue;
      // The tile darkens towards its foot.
      Colour c{0.12, 0.22 - p.y * 0.0012, 0.42 - p.y * 0.003};
      for (const Layer& layer : layers) {
        if (Inside(layer.polygon, p)) c = layer.colour;
      }
      r += c.r;
      g += c.g;
      b += c.b;
      covered += 1;
    }
  }
  auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(v * 255.0)); };
  if (covered == 0) return {0, 0, 0, 0};
  double n = kSamples * kSamples;
  // Colour is averaged over the covered samples alone, so edge pixels are not darkened; alpha
  // carries the coverage. With 8 of 16 samples covered, alpha is 127.5, rounded to 128.
  return {byte(r / covered), byte(g / covered), byte(b / covered), byte(covered / n)};
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
  // Inverting on entry and on return lets an earlier result be passed in as crc to continue over
  // more data.
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // The subtraction yields all ones when the low bit is set and zero otherwise, so the
    // polynomial is applied without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void PutBig32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void PutChunk(std::vector<std::uint8_t>& png, const char* type,
              const std::vector<std::uint8_t>& data) {
  PutBig32(png, static_cast<std::uint32_t>(data.size()));
  // The checksum covers the four type bytes and the data, but not the length written before them.
  std::vector<std::uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  png.insert(png.end(), body.begin(), body.end());
  PutBig32(png, Crc32(body.data(), body.size()));
}

// A zlib stream of stored (uncompressed) deflate blocks.
std::vector<std::uint8_t> ZlibStored(const std::vector<std::uint8_t>& raw) {
  std::vector<std::uint8_t> out = {0x78, 0x01};
  std::size_t at = 0;
  // The body runs once even for empty input, because the stream needs a block marked as last.
  do {
    std::size_t length = raw.size() - at < 65535 ? raw.size() - at : 65535;
    bool last = at + length == raw.size();
    out.push_back(last ? 1 : 0);
    out.push_back(static_cast<std::uint8_t>(length));
    out.push_back(static_cast<std::uint8_t>(length >> 8));
    // A stored block repeats its length inverted: 16448 bytes (0x4040) are written as 40 40 BF BF.
    out.push_back(static_cast<std::uint8_t>(~length));
    out.push_back(static_cast<std::uint8_t>(~length >> 8));
    out.insert(out.end(), raw.begin() + static_cast<long>(at),
               raw.begin() + static_cast<long>(at + length));
    at += length;
  } while (at < raw.size());
  // Adler-32 of the uncompressed bytes, stored high byte first, unlike the block lengths.
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  PutBig32(out, (b << 16) | a);
  return out;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_program_icon <output.png>\n");
    return 1;
  }
  // An isometric cube: top, left and right faces around the centre point.
  Point top{32, 10}, left{12, 21}, right{52, 21}, centre{32, 32};
  Point bottomLeft{12, 44}, bottomRight{52, 44}, bottom{32, 55};
  std::vector<Layer> layers = {
      {{top, right, centre, left}, {1.00, 0.80, 0.35}},
      {{left, centre, bottom, bottomLeft}, {0.93, 0.55, 0.15}},
      {{centre, right, bottomRight, bottom}, {0.70, 0.35, 0.08}},
  };

  // Each row is a filter byte and 256 bytes of pixels, 16448 bytes for the picture, which fit in
  // one stored block.
  std::vector<std::uint8_t> raw;
  for (int y = 0; y < kSize; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < kSize; ++x) {
      std::array<std::uint8_t, 4> pixel = Shade(x, y, layers);
      raw.insert(raw.end(), pixel.begin(), pixel.end());
    }
  }

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  PutBig32(header, kSize);
  PutBig32(header, kSize);
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", ZlibStored(raw));
  PutChunk(png, "IEND", {});

  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  // Closing comes first in the test so that it happens even after a short write; it can itself
  // fail when buffered bytes are flushed.
  if (std::fclose(file) != 0 || !written) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
