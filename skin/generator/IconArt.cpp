/*
 * Paints the round icons: a tray picture with a play triangle and an error picture with an
 * exclamation mark. Both start from the same metal-ringed disc, with glass colours chosen by the
 * caller, and then lay their symbol over it.
 */
#include "skin/generator/Art.h"
#include "skin/generator/ArtTools.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace tunelet::art {

namespace {

QPainterPath Disc(QPointF centre, double radius) {
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

// The face in small: a metal ring around dark glass; returns the glass's radius.
double DrawMiniFace(QPainter& painter, double size, const QColor& glassTop,
                    const QColor& glassBottom) {
    const QPointF centre(size / 2, size / 2);
    const double outer = size / 2 - 0.3;
    // The ring keeps a minimum width: at size 16 the proportional value would be 1.76, so 1.8 is
    // used, while at 32 it is 3.52.
    const double ring = std::max(1.8, size * 0.11);
    const QPainterPath face = Disc(centre, outer);
    FillBrushedMetal(painter, face, centre, 178);
    QLinearGradient light(0, 0, 0, size);
    light.setColorAt(0, QColor(255, 255, 255, 70));
    light.setColorAt(1, QColor(0, 0, 0, 90));
    painter.fillPath(face, light);
    painter.strokePath(face, QPen(QColor(30, 34, 40, 220), std::max(0.6, size / 48)));
    const double glass = outer - ring;
    // The gradient starts above the centre, so the glass looks lit from the top. Its lowest point
    // is 1.4 glass radii away, 0.875 of the way to glassBottom.
    QRadialGradient depth(centre - QPointF(0, glass * 0.4), glass * 1.6);
    depth.setColorAt(0, glassTop);
    depth.setColorAt(1, glassBottom);
    painter.fillPath(Disc(centre, glass), depth);
    painter.strokePath(Disc(centre, glass), QPen(QColor(0, 0, 0, 200), std::max(0.6, size / 40)));
    return glass;
}

} // namespace

QImage DrawTrayIcon(int size) {
    QImage picture = NewPicture(size, size);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const double glass = DrawMiniFace(painter, size, QColor(52, 60, 70), QColor(6, 7, 9));
    const QPointF centre(size / 2.0, size / 2.0);
    // Small icons get a larger triangle and no glow. Even at full scale its corners lie 0.75 of h
    // from the centre, inside the glass.
    const double h = glass * (size < 24 ? 1.0 : 0.85);
    QPainterPath play;
    play.moveTo(centre + QPointF(-h * 0.45, -h * 0.6));
    play.lineTo(centre + QPointF(h * 0.62, 0));
    play.lineTo(centre + QPointF(-h * 0.45, h * 0.6));
    play.closeSubpath();
    // Drawn before the core so that the triangle's edge stays sharp. The integer division gives 1
    // at size 32, 2 at 48 and 10 at 256.
    if (size >= 24) {
        painter.drawImage(
            0, 0,
            GlowLayer(play, QColor(60, 255, 100), std::max(1, size / 24), LogicalSize(picture)));
    }
    QLinearGradient core(0, centre.y() - h, 0, centre.y() + h);
    core.setColorAt(0, QColor(220, 255, 226));
    core.setColorAt(1, QColor(70, 240, 110));
    painter.fillPath(play, core);
    return picture;
}

QImage DrawErrIcon() {
    constexpr int kSize = 32;
    QImage picture = NewPicture(kSize, kSize);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    DrawMiniFace(painter, kSize, QColor(255, 110, 90), QColor(140, 10, 10));
    QPainterPath mark;
    // These coordinates are fixed for a 32-pixel picture and don't follow kSize.
    mark.addRoundedRect(QRectF(14.3, 7.5, 3.4, 11), 1.4, 1.4);
    mark.addEllipse(QPointF(16, 22.6), 2, 2);
    painter.fillPath(mark.translated(0, 0.8), QColor(60, 0, 0, 150));
    painter.fillPath(mark, QColor(255, 250, 246));
    return picture;
}

} // namespace tunelet::art
