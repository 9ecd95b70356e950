#pragma once

#include <QFont>
#include <QRect>

namespace converter {

// Dialog units: a quarter of the dialog font's average character width across,
// an eighth of its height down.
struct DialogBaseUnits {
  int x;  // average character width in pixels
  int y;  // character height in pixels
};

// The base units of a font: the average width of the 52 letters, rounded, and the
// font's height.
DialogBaseUnits BaseUnitsOf(const QFont& font);

// A rectangle in dialog units in pixels, each coordinate rounded to the nearest.
QRect DialogUnitsToPixels(int x, int y, int width, int height, DialogBaseUnits units);

}  // namespace converter
