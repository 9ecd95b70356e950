/*
 * Measures a font into base units, then scales template rectangles by them in integer arithmetic.
 */
#include "converter/dialog/qt/dialog_units.h"

#include <QFontMetrics>
#include <QString>

namespace converter {

namespace {

// a × b ÷ c rounded to the nearest integer, for non-negative values.
int ScaleRounded(int a, int b, int c) {
  return (a * b + c / 2) / c;
}

}  // namespace

DialogBaseUnits BaseUnitsOf(const QFont& font) {
  QFontMetrics metrics(font);
  int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // Adding 1 before halving rounds the average: letters 390 pixels wide in total give 390 / 26 =
  // 15, then 16 / 2 = 8.
  return {(letters / 26 + 1) / 2, metrics.height()};
}

QRect DialogUnitsToPixels(int x, int y, int width, int height, DialogBaseUnits units) {
  return QRect(ScaleRounded(x, units.x, 4), ScaleRounded(y, units.y, 8),
               ScaleRounded(width, units.x, 4), ScaleRounded(height, units.y, 8));
}

}  // namespace converter
