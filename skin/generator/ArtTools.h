#pragma once

// Small drawing helpers shared by the pictures: fonts, metal, glow.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QSize>

class QPainter;

namespace tunelet::art {

// The pictures are drawn in the face's own pixels, at this many device pixels to one: 1 for the
// pictures as designed, 2 for screens at twice the resolution. Set before drawing.
void SetPictureScale(int scale);
int PictureScale();

// A clear picture of `width` × `height` face pixels at the picture scale; a painter on it draws
// in face pixels.
QImage NewPicture(int width, int height);

// A picture's size in face pixels.
QSize LogicalSize(const QImage& picture);

QFont SansFont(int pixelSize, bool bold = true);

// Brushed metal around a centre: bright streaks that turn with the angle.
void FillBrushedMetal(QPainter& painter, const QPainterPath& area, QPointF centre, int lightness);

// A soft halo of `colour` around `shape`, `radius` face pixels wide, as a picture of `size` (in
// face pixels) to draw at (0, 0).
QImage GlowLayer(const QPainterPath& shape, const QColor& colour, int radius, QSize size);

// Text along a circle around `centre`, centred on `angleDegrees` (0 is straight up, clockwise);
// `radius` is the baseline's. Text over the top reads clockwise with its letters' feet towards
// the centre; text under the bottom reads anticlockwise with their heads towards it.
enum class ArcSide { Top, Bottom };
QPainterPath TextOnArc(const QString& text, const QFont& font, QPointF centre, double radius,
                       double angleDegrees, double letterSpacing, ArcSide side);

// A grey, softly mottled stone-like fill.
void FillMarble(QPainter& painter, const QRectF& area, QColor base, unsigned seed);

} // namespace tunelet::art
