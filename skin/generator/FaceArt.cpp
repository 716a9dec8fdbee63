/*
 * Paints the round face in three looks and lays them side by side in one strip. Each look is a
 * complete face built from back to front: metal ring, lettering, gauge channels, glass disc,
 * separators, knob, then the lit gauge segments where wanted, and the button symbols last. All
 * coordinates are face pixels, and the picture scale comes in only through the canvases. The looks
 * differ only inside the gauges and the button rectangles, which lets SkinRenderer mix them by
 * copying rectangles from one frame over another.
 */
#include "skin/SkinButtons.h"
#include "skin/generator/Art.h"
#include "skin/generator/ArtTools.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QTransform>
#include <QtMath>

namespace tunelet::art {

namespace {

constexpr int kFace = 150;
// The ring is centred on the corner between four pixels, since the face is an even 150 pixels
// wide. The disc and knob below are centred on the middle of a pixel instead.
const QPointF kRingCentre(75, 75);
const QPointF kDiscCentre(75.5, 75.5); // the hit map's inner areas centre on pixel (75, 75)
// Half a pixel more than the hit map's 55, as is the knob's 20.5 against 20, so the drawn shapes
// cover the outermost pixels that react.
constexpr double kDiscRadius = 55.5;
constexpr double kKnobRadius = 20.5;

// The left gauge is an arc flatter than the ring, so that it fits its columns from top to
// bottom; the right gauge is its mirror image.
const QPointF kGaugeArcCentre(105, 75);
constexpr double kLedInner = 88;
constexpr double kLedOuter = 94;
constexpr int kLedTop = 33;
constexpr int kLedPitch = 4; // three lit rows and a dark one
constexpr int kLedRows = 3;
// 21 segments of 4 rows make 84 rows, from row 33 to just above row 117. SkinRenderer uses the
// same 84 rows and the same bottom, so a change here has to be made there too.
constexpr int kLedCount = 21;
constexpr double kChannelMargin = 1.75;
const QRectF kLeftLedColumns(12, 33, 19, 83); // columns 12-30, rows 33-115

const QColor kGlowGreen(60, 255, 100);

enum class Look { Lit, Normal, Greyed };

QPainterPath Circle(QPointF centre, double radius) {
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

QPainterPath Annulus(QPointF centre, double inner, double outer) {
    return Circle(centre, outer).subtracted(Circle(centre, inner));
}

// The left gauge as drawn, and its mirror: pixel column x shows as column 150 - x on the right.
const QTransform kGaugeSides[] = {QTransform(), QTransform(-1, 0, 0, 1, kFace + 1, 0)};

// Index 0 is the top segment. The row band cuts a slice out of the ring, and the column box trims
// the slice where the ring bulges out to x = 11 at mid-height. Index 20 covers rows 113 to 115,
// which leaves row 116 dark.
QPainterPath LeftLedSegment(int index) {
    QPainterPath rows;
    rows.addRect(QRectF(0, kLedTop + kLedPitch * index, kFace, kLedRows));
    QPainterPath columns;
    columns.addRect(kLeftLedColumns);
    return Annulus(kGaugeArcCentre, kLedInner, kLedOuter).intersected(rows).intersected(columns);
}

QColor LedColour(int index) {
    // Counted from the bottom, segments 0 to 12 are green, 13 to 17 yellow and 18 to 20 red. The
    // lowest red one ends at row 43, which needs a level of 74 rows, first reached at 88 percent.
    const int fromBottom = kLedCount - 1 - index;
    if (fromBottom >= 18) {
        return QColor(255, 70, 50);
    }
    if (fromBottom >= 13) {
        return QColor(250, 225, 60);
    }
    return QColor(70, 255, 100);
}

void DrawBezel(QPainter& painter) {
    const QPainterPath face = Circle(kRingCentre, 75);
    FillBrushedMetal(painter, face, kRingCentre, 178);
    // Lighter above and darker below, so the ring looks lit from the top.
    QLinearGradient light(0, 0, 0, kFace);
    light.setColorAt(0, QColor(255, 255, 255, 70));
    light.setColorAt(0.5, QColor(255, 255, 255, 0));
    light.setColorAt(1, QColor(0, 0, 0, 90));
    painter.fillPath(face, light);
    QRadialGradient dome(kRingCentre, 75);
    // Shading starts at 0.70 * 75 = 52.5 pixels from the centre, which the glass disc later
    // covers, so only the ring shows it.
    dome.setColorAt(0.70, QColor(0, 0, 0, 0));
    dome.setColorAt(0.93, QColor(0, 0, 0, 25));
    dome.setColorAt(1.00, QColor(0, 0, 0, 110));
    painter.fillPath(face, dome);
    QLinearGradient rim(0, 0, 0, kFace);
    rim.setColorAt(0, QColor(255, 255, 255, 200));
    rim.setColorAt(1, QColor(40, 44, 50, 200));
    painter.strokePath(Circle(kRingCentre, 73.6), QPen(QBrush(rim), 1.0));
    painter.strokePath(Circle(kRingCentre, 74.6), QPen(QColor(20, 22, 26), 0.9));
}

void DrawGaugeChannel(QPainter& painter, const QPainterPath& channel) {
    painter.fillPath(channel, QColor(8, 10, 12));
    // Dark at the top and light at the bottom, the reverse of the bezel's rim, so the channel
    // looks sunk in.
    QLinearGradient edge(0, 30, 0, 120);
    edge.setColorAt(0, QColor(0, 0, 0, 200));
    edge.setColorAt(1, QColor(255, 255, 255, 120));
    painter.strokePath(channel, QPen(QBrush(edge), 0.9));
}

// Strokes the middle line of the LED ring, radius 91, with a round-ended pen. The line runs 44
// rows above and below row 75, a half angle of about 29 degrees. The margin widens the pen on both
// sides: 1.75 gives 9.5 pixels, 0.5 gives 7.
QPainterPath LeftChannel(double margin) {
    constexpr double kMiddle = (kLedInner + kLedOuter) / 2;
    const double halfAngle = qRadiansToDegrees(std::asin(44.0 / kMiddle));
    QPainterPath arc;
    const QRectF box(kGaugeArcCentre.x() - kMiddle, kGaugeArcCentre.y() - kMiddle, 2 * kMiddle,
                     2 * kMiddle);
    // Qt measures arc angles anticlockwise from the right, so 180 is the leftmost point and the
    // sweep runs from upper left to lower left.
    arc.arcMoveTo(box, 180 - halfAngle);
    arc.arcTo(box, 180 - halfAngle, 2 * halfAngle);
    QPainterPathStroker stroker;
    stroker.setWidth(kLedOuter - kLedInner + 2 * margin);
    stroker.setCapStyle(Qt::RoundCap);
    return stroker.createStroke(arc);
}

void DrawDarkLeds(QPainter& painter, const QTransform& side) {
    for (int index = 0; index < kLedCount; ++index) {
        const QPainterPath segment = side.map(LeftLedSegment(index));
        // A factor of 900 divides the brightness by nine, leaving unlit segments just visible in
        // the channel.
        painter.fillPath(segment, LedColour(index).darker(900));
    }
}

void DrawGauges(QPainter& painter) {
    for (const QTransform& side : kGaugeSides) {
        DrawGaugeChannel(painter, side.map(LeftChannel(kChannelMargin)));
        DrawDarkLeds(painter, side);
    }
}

// Lights all the segments at once; SkinRenderer shows a level by copying only the rows from the
// bottom up to it.
void DrawLitLeds(QPainter& painter) {
    for (const QTransform& side : kGaugeSides) {
        painter.save();
        QPainterPath zone;
        // The columns also keep the glow inside the rectangles that SkinRenderer copies, where it
        // would otherwise be cut off with a hard edge.
        zone.addRect(kLeftLedColumns);
        // The glow stays on the channel's dark floor, off its rim.
        painter.setClipPath(side.map(zone.intersected(LeftChannel(0.5))));
        QPainterPath all;
        for (int index = 0; index < kLedCount; ++index) {
            all.addPath(side.map(LeftLedSegment(index)));
        }
        painter.drawImage(0, 0, GlowLayer(all, QColor(60, 255, 110, 150), 1, {kFace, kFace}));
        for (int index = 0; index < kLedCount; ++index) {
            const QPainterPath segment = side.map(LeftLedSegment(index));
            const QRectF box = segment.boundingRect();
            QLinearGradient shine(box.topLeft(), box.bottomLeft());
            const QColor colour = LedColour(index);
            shine.setColorAt(0, colour.lighter(150));
            shine.setColorAt(0.5, colour);
            shine.setColorAt(1, colour.darker(130));
            painter.fillPath(segment, shine);
        }
        painter.restore();
    }
}

void DrawGlass(QPainter& painter) {
    const QPainterPath disc = Circle(kDiscCentre, kDiscRadius);
    // The bright centre sits above the disc's own, so the glass darkens towards the bottom.
    QRadialGradient depth(QPointF(75.5, 58), 70);
    depth.setColorAt(0, QColor(48, 55, 64));
    depth.setColorAt(0.55, QColor(20, 23, 28));
    depth.setColorAt(1, QColor(6, 7, 9));
    painter.fillPath(disc, depth);
    // The glass catches the light along its upper half.
    QPainterPath reflection;
    reflection.addEllipse(QPointF(75.5, 47), 44, 26);
    QLinearGradient sheen(0, 21, 0, 72);
    sheen.setColorAt(0, QColor(255, 255, 255, 46));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    painter.fillPath(reflection.intersected(disc), sheen);
    painter.strokePath(Circle(kDiscCentre, kDiscRadius), QPen(QColor(4, 5, 6), 1.8));
    QLinearGradient bevel(0, 18, 0, 132);
    bevel.setColorAt(0, QColor(0, 0, 0, 120));
    bevel.setColorAt(1, QColor(255, 255, 255, 150));
    painter.strokePath(Circle(kDiscCentre, kDiscRadius + 1.4), QPen(QBrush(bevel), 0.9));
}

// Carved lines between the four sectors, where the hit map has its separators.
void DrawSeparators(QPainter& painter) {
    // The diagonals at 45, 135, 225 and 315 degrees. Each runs from 22 to 53.5 pixels from the
    // centre, clear of the knob's edge and the disc's rim.
    for (int quarter = 0; quarter < 4; ++quarter) {
        const double angle = qDegreesToRadians(45.0 + 90.0 * quarter);
        const QPointF along(std::cos(angle), std::sin(angle));
        const QPointF from = kDiscCentre + along * (kKnobRadius + 1.5);
        const QPointF to = kDiscCentre + along * (kDiscRadius - 2);
        painter.setPen(QPen(QColor(0, 0, 0, 230), 1.2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(from, to);
        painter.setPen(QPen(QColor(255, 255, 255, 38), 0.8, Qt::SolidLine, Qt::RoundCap));
        // A faint light line one pixel lower makes the dark one look cut into the glass.
        painter.drawLine(from + QPointF(0, 1), to + QPointF(0, 1));
    }
}

void DrawKnob(QPainter& painter) {
    painter.fillPath(Circle(kDiscCentre + QPointF(0, 1), kKnobRadius + 0.8), QColor(0, 0, 0, 150));
    const QPainterPath knob = Circle(kDiscCentre, kKnobRadius);
    FillBrushedMetal(painter, knob, kDiscCentre, 190);
    QRadialGradient shade(kDiscCentre - QPointF(6, 8), 30);
    shade.setColorAt(0, QColor(255, 255, 255, 60));
    shade.setColorAt(1, QColor(0, 0, 0, 70));
    painter.fillPath(knob, shade);
    // Rings at radius 5, 8, 11, 14 and 17; the next, 20, would run into the rim.
    for (double radius = 5; radius < kKnobRadius - 1; radius += 3) {
        painter.strokePath(Circle(kDiscCentre, radius), QPen(QColor(255, 255, 255, 22), 0.6));
    }
    QLinearGradient rim(0, 55, 0, 96);
    rim.setColorAt(0, QColor(255, 255, 255, 210));
    rim.setColorAt(1, QColor(30, 34, 40, 210));
    painter.strokePath(Circle(kDiscCentre, kKnobRadius - 0.5), QPen(QBrush(rim), 1.0));
}

void DrawName(QPainter& painter) {
    const QFont font = SansFont(10);
    const QPainterPath name =
        TextOnArc(QStringLiteral("TUNELET"), font, kRingCentre, 62.5, 0, 2.2, ArcSide::Top);
    // A light copy just below the dark letters makes them look engraved.
    painter.fillPath(name.translated(0, 0.8), QColor(255, 255, 255, 120));
    painter.fillPath(name, QColor(28, 32, 38));
    // The baseline lies further out than the name's because these letters point their heads at the
    // centre and so grow inwards from 70.5, while the name grows outwards from 62.5.
    const QPainterPath tag = TextOnArc(QStringLiteral("MIDI"), SansFont(7), kRingCentre, 70.5, 180,
                                       2.0, ArcSide::Bottom);
    painter.fillPath(tag.translated(0, 0.7), QColor(255, 255, 255, 110));
    painter.fillPath(tag, QColor(40, 45, 52));
}

// The five symbols, each centred in its button's rectangle or near it.
QPainterPath PlaySymbol() {
    QPainterPath path;
    path.moveTo(72.5, 31);
    path.lineTo(84, 37.5);
    path.lineTo(72.5, 44);
    path.closeSubpath();
    return path;
}

// Its right edge at 118.5 reaches into the right gauge's columns, which start at 117, and the Open
// symbol begins at 31.5, inside the left gauge's. That is why SkinRenderer puts both buttons back
// after each gauge change.
QPainterPath StopSymbol() {
    QPainterPath path;
    path.addRoundedRect(QRectF(108.5, 69.5, 10, 10), 1.2, 1.2);
    return path;
}

QPainterPath PauseSymbol() {
    QPainterPath path;
    path.addRoundedRect(QRectF(71, 106.5, 3.6, 12), 0.8, 0.8);
    path.addRoundedRect(QRectF(78, 106.5, 3.6, 12), 0.8, 0.8);
    return path;
}

QPainterPath OpenSymbol() {
    QPainterPath path;
    path.moveTo(31.5, 74);
    path.lineTo(37.5, 67.5);
    path.lineTo(43.5, 74);
    path.closeSubpath();
    path.addRoundedRect(QRectF(31.5, 76.2, 12, 2.4), 0.6, 0.6);
    return path;
}

QPainterPath MenuSymbol() {
    QPainterPath path;
    for (int line = -1; line <= 1; ++line) {
        // The middle line spans 74.5 to 76.5, so the group is centred on the knob at 75.5.
        path.addRoundedRect(QRectF(69.5, 74.5 + 4 * line, 12, 2), 1, 1);
    }
    return path;
}

void DrawSymbol(QPainter& painter, const QPainterPath& symbol, Look look) {
    const QRectF box = symbol.boundingRect();
    switch (look) {
    case Look::Lit: {
        // A wide glow first, then a tighter, paler one over it. Each layer is as big as the whole
        // face, so drawing it at (0, 0) lines it up with the symbol.
        painter.drawImage(0, 0, GlowLayer(symbol, kGlowGreen, 2, {kFace, kFace}));
        painter.drawImage(0, 0, GlowLayer(symbol, QColor(120, 255, 150), 1, {kFace, kFace}));
        QLinearGradient core(box.topLeft(), box.bottomLeft());
        core.setColorAt(0, QColor(235, 255, 238));
        core.setColorAt(1, QColor(110, 255, 140));
        painter.fillPath(symbol, core);
        break;
    }
    case Look::Normal: {
        painter.fillPath(symbol.translated(0.6, 0.9), QColor(0, 0, 0, 190));
        QLinearGradient metal(box.topLeft(), box.bottomLeft());
        metal.setColorAt(0, QColor(246, 248, 250));
        metal.setColorAt(1, QColor(160, 168, 178));
        painter.fillPath(symbol, metal);
        break;
    }
    case Look::Greyed:
        painter.fillPath(symbol.translated(0.6, 0.9), QColor(0, 0, 0, 150));
        painter.fillPath(symbol, QColor(120, 128, 138, 110));
        break;
    }
}

// The menu lines sit on the metal knob, so their plain look is engraved rather than bright.
void DrawMenuSymbol(QPainter& painter, Look look) {
    const QPainterPath symbol = MenuSymbol();
    switch (look) {
    case Look::Lit: {
        // The halo ends at radius 14, well inside the knob's 20.5, so the metal's edge keeps its
        // plain look.
        QRadialGradient halo(kDiscCentre, 14);
        halo.setColorAt(0, QColor(60, 255, 100, 90));
        halo.setColorAt(1, QColor(60, 255, 100, 0));
        painter.fillPath(Circle(kDiscCentre, 14), halo);
        painter.fillPath(symbol.translated(0, 0.8), QColor(0, 0, 0, 120));
        DrawSymbol(painter, symbol, Look::Lit);
        break;
    }
    case Look::Normal:
        painter.fillPath(symbol.translated(0, 0.8), QColor(255, 255, 255, 150));
        painter.fillPath(symbol, QColor(38, 43, 50));
        break;
    case Look::Greyed:
        painter.fillPath(symbol.translated(0, 0.8), QColor(255, 255, 255, 70));
        painter.fillPath(symbol, QColor(120, 126, 134));
        break;
    }
}

void DrawButtonLooks(QPainter& painter, Look look) {
    const SkinButtons buttons = InitialButtons();
    // Indexed by the button id's number, so the order has to follow SkinButtonId. The entry for
    // Menu stays empty because that button is drawn separately.
    const QPainterPath symbols[] = {{}, PlaySymbol(), StopSymbol(), PauseSymbol(), OpenSymbol()};
    for (const SkinButtonId id : kSkinButtonIds) {
        const SkinRect& rect = buttons[id].rect;
        painter.save();
        // Only the button's rectangle is copied when its look changes, so nothing may spill past
        // it; a glow outside would be missing or left behind on the face.
        painter.setClipRect(
            QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top));
        if (id == SkinButtonId::Menu) {
            DrawMenuSymbol(painter, look);
        } else {
            DrawSymbol(painter, symbols[static_cast<int>(id)], look);
        }
        painter.restore();
    }
}

QImage DrawFace(Look look) {
    QImage face = NewPicture(kFace, kFace);
    // The corners outside the ring stay black, and the opaque fill means each frame fully covers
    // its part of the strip.
    face.fill(Qt::black);
    QPainter painter(&face);
    painter.setRenderHint(QPainter::Antialiasing);
    DrawBezel(painter);
    DrawName(painter);
    DrawGauges(painter);
    DrawGlass(painter);
    DrawSeparators(painter);
    DrawKnob(painter);
    if (look == Look::Lit) {
        DrawLitLeds(painter);
    }
    DrawButtonLooks(painter, look);
    return face;
}

} // namespace

QImage DrawSkinStrip() {
    const int scale = PictureScale();
    QImage strip(3 * kFace * scale, kFace * scale, QImage::Format_RGB32);
    strip.setDevicePixelRatio(scale);
    QPainter painter(&strip);
    // The order is fixed by SkinRenderer, which takes frame 0 as lit and frame 1 as normal.
    const Look looks[] = {Look::Lit, Look::Normal, Look::Greyed};
    for (int frame = 0; frame < 3; ++frame) {
        // The offset is in face pixels, as the strip has a device pixel ratio: at scale 2, frame 1
        // goes to x = 150 and lands on device column 300.
        painter.drawImage(frame * kFace, 0, DrawFace(looks[frame]));
    }
    return strip;
}

} // namespace tunelet::art
