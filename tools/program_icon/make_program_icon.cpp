// Draws the converter's program icon, a shaded cube on a rounded tile, and writes
// it as a file: make_program_icon <output.png | output.ico>. The PNG file holds
// the 64-pixel picture; the .ico file holds the picture drawn anew at each size
// the Windows desktop asks for, so that no size is a blurred copy of another.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/inspect/png_encode.h"

namespace {

// The picture is laid out on a 64-unit square and drawn at any size by scaling.
constexpr int kDesignSize = 64;
constexpr int kSamples = 4;  // per axis, for smooth edges
// The sizes of the .ico file: small and large icons at 100 % to 200 % scaling, and
// the 256-pixel picture of the file browser's large views.
constexpr int kIconSizes[] = {16, 20, 24, 32, 40, 48, 64, 256};
// Sizes above this are stored as PNG inside the .ico file, as the desktop expects.
constexpr int kLargestBitmapIcon = 128;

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
  double hi = kDesignSize - kMargin - kRadius;
  double cx = p.x < lo ? lo : (p.x > hi ? hi : p.x);
  double cy = p.y < lo ? lo : (p.y > hi ? hi : p.y);
  if (p.x < kMargin || p.y < kMargin || p.x > kDesignSize - kMargin ||
      p.y > kDesignSize - kMargin) {
    return false;
  }
  return (p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy) <= kRadius * kRadius;
}

struct Layer {
  std::vector<Point> polygon;
  Colour colour;
};

// The colour and coverage (RGBA) of one pixel of a picture drawn at scale units per
// pixel: the last layer that covers a sample wins.
std::array<std::uint8_t, 4> Shade(int px, int py, double scale, const std::vector<Layer>& layers) {
  double r = 0, g = 0, b = 0, covered = 0;
  for (int sy = 0; sy < kSamples; ++sy) {
    for (int sx = 0; sx < kSamples; ++sx) {
      Point p{(px + (sx + 0.5) / kSamples) * scale, (py + (sy + 0.5) / kSamples) * scale};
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
  return {byte(r / covered), byte(g / covered), byte(b / covered), byte(covered / n)};
}

// The picture at size x size pixels, RGBA, row by row from the top.
std::vector<std::uint8_t> DrawPicture(int size) {
  // An isometric cube: top, left and right faces around the centre point.
  Point top{32, 10}, left{12, 21}, right{52, 21}, centre{32, 32};
  Point bottomLeft{12, 44}, bottomRight{52, 44}, bottom{32, 55};
  std::vector<Layer> layers = {
      {{top, right, centre, left}, {1.00, 0.80, 0.35}},
      {{left, centre, bottom, bottomLeft}, {0.93, 0.55, 0.15}},
      {{centre, right, bottomRight, bottom}, {0.70, 0.35, 0.08}},
  };
  double scale = static_cast<double>(kDesignSize) / size;
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      std::array<std::uint8_t, 4> pixel = Shade(x, y, scale, layers);
      rgba.insert(rgba.end(), pixel.begin(), pixel.end());
    }
  }
  return rgba;
}

std::vector<std::uint8_t> EncodePng(int size, const std::vector<std::uint8_t>& rgba) {
  return inspect::EncodePng(size, size, 4, rgba.data());
}

void PutLittle16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutLittle32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  PutLittle16(out, v & 0xFFFF);
  PutLittle16(out, v >> 16);
}

// One image of an .ico file as a device-independent bitmap: a header of twice the
// height, the BGRA pixels from the bottom row up, then the one-bit mask of the
// transparent pixels that desktops without alpha blending use.
std::vector<std::uint8_t> EncodeIconBitmap(int size, const std::vector<std::uint8_t>& rgba) {
  std::size_t maskRow = (static_cast<std::size_t>(size) + 31) / 32 * 4;
  std::vector<std::uint8_t> colours, mask(maskRow * static_cast<std::size_t>(size), 0);
  for (int y = size - 1; y >= 0; --y) {
    std::size_t maskAt = static_cast<std::size_t>(size - 1 - y) * maskRow;
    for (int x = 0; x < size; ++x) {
      const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
      colours.insert(colours.end(), {p[2], p[1], p[0], p[3]});
      if (p[3] == 0) mask[maskAt + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
  std::vector<std::uint8_t> image;
  PutLittle32(image, 40);  // the header's own size
  PutLittle32(image, static_cast<std::uint32_t>(size));
  PutLittle32(image, static_cast<std::uint32_t>(size) * 2);
  PutLittle16(image, 1);   // planes
  PutLittle16(image, 32);  // bits per pixel
  PutLittle32(image, 0);   // uncompressed
  PutLittle32(image, static_cast<std::uint32_t>(colours.size() + mask.size()));
  for (int unused = 0; unused < 4; ++unused) PutLittle32(image, 0);
  image.insert(image.end(), colours.begin(), colours.end());
  image.insert(image.end(), mask.begin(), mask.end());
  return image;
}

// An .ico file: a directory of the images, then the images.
std::vector<std::uint8_t> EncodeIco() {
  std::vector<std::vector<std::uint8_t>> images;
  for (int size : kIconSizes) {
    std::vector<std::uint8_t> rgba = DrawPicture(size);
    images.push_back(size > kLargestBitmapIcon ? EncodePng(size, rgba)
                                               : EncodeIconBitmap(size, rgba));
    if (images.back().empty()) return {};
  }
  std::vector<std::uint8_t> ico;
  PutLittle16(ico, 0);  // reserved
  PutLittle16(ico, 1);  // an icon, not a cursor
  PutLittle16(ico, static_cast<std::uint32_t>(images.size()));
  std::size_t offset = 6 + 16 * images.size();
  for (std::size_t i = 0; i < images.size(); ++i) {
    int size = kIconSizes[i];
    ico.push_back(static_cast<std::uint8_t>(size >= 256 ? 0 : size));  // 0 stands for 256
    ico.push_back(static_cast<std::uint8_t>(size >= 256 ? 0 : size));
    ico.push_back(0);     // no palette
    ico.push_back(0);     // reserved
    PutLittle16(ico, 1);  // planes
    PutLittle16(ico, 32);
    PutLittle32(ico, static_cast<std::uint32_t>(images[i].size()));
    PutLittle32(ico, static_cast<std::uint32_t>(offset));
    offset += images[i].size();
  }
  for (const std::vector<std::uint8_t>& image : images) {
    ico.insert(ico.end(), image.begin(), image.end());
  }
  return ico;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_program_icon <output.png | output.ico>\n");
    return 1;
  }
  const std::string path = argv[1];
  std::vector<std::uint8_t> bytes =
      EndsWith(path, ".ico") ? EncodeIco() : EncodePng(kDesignSize, DrawPicture(kDesignSize));
  if (bytes.empty()) {
    std::fprintf(stderr, "cannot encode the icon\n");
    return 1;
  }

  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::perror(path.c_str());
    return 1;
  }
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !written) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return 1;
  }
  return 0;
}
