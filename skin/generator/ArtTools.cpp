/*
 * Supplies the parts the pictures share: clear canvases, brushed metal, glows, curved text and
 * marble. One number, the picture scale, is held for the whole program; it sizes new canvases and
 * widens the blur, so it has to be set before the first canvas is made. Callers then work in face
 * pixels, because each canvas carries the scale as its device pixel ratio. The two fills paint
 * straight into the caller's painter, while the glow and the curved text come back as an image and
 * a path to draw.
 */
#include "skin/generator/ArtTools.h"

#include "skin/SkinText.h"

#include <QConicalGradient>
#include <QFontMetricsF>
#include <QPainter>
#include <QRadialGradient>
#include <QTransform>
#include <QtMath>
#include <random>
#include <vector>

namespace tunelet::art {

namespace {

// One pass of a box blur along rows (horizontal) or columns, on premultiplied ARGB.
void BoxBlurPass(QImage& image, int radius, bool horizontal) {
    const int length = horizontal ? image.width() : image.height();
    const int lines = horizontal ? image.height() : image.width();
    // Results are written back in place, so the line is copied first; otherwise later windows
    // would read already blurred neighbours.
    std::vector<QRgb> line(static_cast<std::size_t>(length));
    auto at = [&](int line_, int i) -> QRgb& {
        const int x = horizontal ? i : line_;
        const int y = horizontal ? line_ : i;
        return reinterpret_cast<QRgb*>(image.scanLine(y))[x];
    };
    const int window = 2 * radius + 1;
    for (int l = 0; l < lines; ++l) {
        for (int i = 0; i < length; ++i) {
            line[static_cast<std::size_t>(i)] = at(l, i);
        }
        for (int i = 0; i < length; ++i) {
            int sum[4] = {0, 0, 0, 0};
            for (int k = i - radius; k <= i + radius; ++k) {
                if (k < 0 || k >= length) {
                    // Pixels past the edge add nothing, yet the divisor stays the full window, so
                    // they count as transparent. With radius 1 on a solid line, the first pixel's
                    // alpha becomes 510 / 3 = 170.
                    continue;
                }
                const QRgb p = line[static_cast<std::size_t>(k)];
                sum[0] += qAlpha(p);
                sum[1] += qRed(p);
                sum[2] += qGreen(p);
                sum[3] += qBlue(p);
            }
            at(l, i) = qRgba(sum[1] / window, sum[2] / window, sum[3] / window, sum[0] / window);
        }
    }
}

int pictureScale = 1;

} // namespace

void SetPictureScale(int scale) {
    pictureScale = scale;
}

int PictureScale() {
    return pictureScale;
}

QImage NewPicture(int width, int height) {
    QImage image(width * pictureScale, height * pictureScale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pictureScale);
    image.fill(Qt::transparent);
    return image;
}

QSize LogicalSize(const QImage& picture) {
    return picture.deviceIndependentSize().toSize();
}

QFont SansFont(int pixelSize, bool bold) {
    QFont font = skin::PixelFont({QStringLiteral("DejaVu Sans")}, pixelSize, bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

void FillBrushedMetal(QPainter& painter, const QPainterPath& area, QPointF centre, int lightness) {
    QConicalGradient streaks(centre, 90);
    // The lightness has to be at least 55 to keep this one in range; 178 gives 123, 158 and 218.
    const QColor dark = QColor::fromHsl(210, 12, lightness - 55);
    const QColor mid = QColor::fromHsl(210, 10, lightness - 20);
    const QColor bright = QColor::fromHsl(210, 8, std::min(lightness + 40, 250));
    // Pairs of position and tone: 0 dark, 1 middle, 2 bright. The first and last tones match, so
    // no seam shows where the circle closes.
    const double stops[][2] = {{0.00, 1}, {0.07, 0}, {0.17, 2}, {0.30, 0}, {0.40, 1}, {0.50, 0},
                               {0.57, 2}, {0.70, 0}, {0.82, 1}, {0.92, 0}, {1.00, 1}};
    for (const auto& stop : stops) {
        const int kind = static_cast<int>(stop[1]);
        streaks.setColorAt(stop[0], kind == 2 ? bright : kind == 1 ? mid : dark);
    }
    painter.fillPath(area, streaks);
}

QImage GlowLayer(const QPainterPath& shape, const QColor& colour, int radius, QSize size) {
    QImage layer = NewPicture(size.width(), size.height());
    // The blur works on device pixels.
    radius *= pictureScale;
    {
        // The inner scope ends the painter before the blur writes to the pixels directly.
        QPainter painter(&layer);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(shape, colour);
    }
    // Three box blurs in a row come close to a Gaussian. Each reaches one radius further, so
    // radius 2 spreads about 6 face pixels.
    for (int pass = 0; pass < 3; ++pass) {
        BoxBlurPass(layer, radius, true);
        BoxBlurPass(layer, radius, false);
    }
    return layer;
}

QPainterPath TextOnArc(const QString& text, const QFont& font, QPointF centre, double radius,
                       double angleDegrees, double letterSpacing, ArcSide side) {
    const QFontMetricsF metrics(font);
    double total = 0;
    for (const QChar letter : text) {
        total += metrics.horizontalAdvance(letter) + letterSpacing;
    }
    // No spacing follows the last letter, so the text is centred on its visible width.
    total -= letterSpacing;
    const double direction = side == ArcSide::Top ? 1.0 : -1.0;
    const double degreesPerPixel = direction * 180.0 / (M_PI * radius);
    double angle = angleDegrees - total / 2 * degreesPerPixel;
    QPainterPath path;
    for (const QChar letter : text) {
        const double advance = metrics.horizontalAdvance(letter);
        const double middle = angle + advance / 2 * degreesPerPixel;
        QPainterPath glyph;
        glyph.addText(-advance / 2, 0, font, QString(letter));
        QTransform place;
        // The last transform added acts first: the glyph is turned if needed, lifted to the
        // baseline circle, swung to its angle, then moved to the centre.
        place.translate(centre.x(), centre.y());
        place.rotate(middle);
        place.translate(0, -radius);
        if (side == ArcSide::Bottom) {
            place.rotate(180);
        }
        path.addPath(place.map(glyph));
        angle += (advance + letterSpacing) * degreesPerPixel;
    }
    return path;
}

void FillMarble(QPainter& painter, const QRectF& area, QColor base, unsigned seed) {
    painter.save();
    painter.setClipRect(area, Qt::IntersectClip);
    painter.fillRect(area, base);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> x(area.left(), area.right());
    std::uniform_real_distribution<double> y(area.top(), area.bottom());
    std::uniform_real_distribution<double> size(4, 22);
    std::uniform_int_distribution<int> shade(-22, 22);
    painter.setPen(Qt::NoPen);
    for (int blot = 0; blot < 90; ++blot) {
        const QPointF at(x(random), y(random));
        const double r = size(random);
        // The factor runs from 78 to 122; below 100, lighter() darkens, so blots go both ways
        // around the base.
        QColor tint = base.lighter(100 + shade(random));
        QColor clear = tint;
        tint.setAlpha(120);
        clear.setAlpha(0);
        QRadialGradient soft(at, r);
        soft.setColorAt(0, tint);
        soft.setColorAt(1, clear);
        painter.setBrush(soft);
        painter.drawEllipse(at, r, r);
    }
    // Fine veins, as in polished stone.
    std::uniform_real_distribution<double> step(-3, 3);
    for (int vein = 0; vein < 7; ++vein) {
        QPainterPath line(QPointF(x(random), y(random)));
        for (int k = 0; k < 12; ++k) {
            const QPointF last = line.currentPosition();
            // Each step goes 3 to 9 pixels right, so a vein never doubles back.
            line.lineTo(last + QPointF(6 + step(random), step(random) * 1.5));
        }
        QColor veinColour = base.darker(112);
        veinColour.setAlpha(140);
        painter.strokePath(line, QPen(veinColour, 0.6));
    }
    painter.restore();
}

} // namespace tunelet::art
