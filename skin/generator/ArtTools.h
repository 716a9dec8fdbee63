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

QImage NewPicture(int width, int height);

QFont SansFont(int pixelSize, bool bold = true);

// Brushed metal around a centre: bright streaks that turn with the angle.
void FillBrushedMetal(QPainter& painter, const QPainterPath& area, QPointF centre, int lightness);

// A soft halo of `colour` around `shape`, as a picture of `size` to draw at (0, 0).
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
