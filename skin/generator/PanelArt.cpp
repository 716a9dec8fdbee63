/*
 * Paints the backgrounds of the info, lyrics and playlist windows and the banner of the about
 * window. Each picture is built from the bottom up, metal first and then the details, so the order
 * of the drawing calls decides what covers what. Coordinates are face pixels and NewPicture
 * applies the picture scale, which therefore has to be set before a picture is drawn. Outlines lie
 * on half pixels so that a line one pixel wide fills whole pixels.
 */
#include "skin/generator/Art.h"
#include "skin/generator/ArtTools.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QTransform>

namespace tunelet::art {

namespace {

// A frameless window's outline: a title tab standing above a body, both rounded.
QPainterPath WindowShape(const QRectF& tab, double tabRadius, const QRectF& body,
                         double bodyRadius) {
    // The tab reaches down into the body: in the info panel it ends at 20.5 while the body starts
    // at 10.5. Uniting the paths drops the edges inside that overlap, which FillFrame would
    // otherwise stroke as lines across the metal.
    QPainterPath tabPath;
    tabPath.addRoundedRect(tab, tabRadius, tabRadius);
    QPainterPath bodyPath;
    bodyPath.addRoundedRect(body, bodyRadius, bodyRadius);
    return tabPath.united(bodyPath);
}

void FillFrame(QPainter& painter, const QPainterPath& shape, const QSizeF& size) {
    // The streaks' centre lies below the picture, at y = 120 for a height of 80, so they fan
    // upwards. The two gradients then lighten the top and darken the bottom.
    FillBrushedMetal(painter, shape, QPointF(size.width() / 2, size.height() * 1.5), 170);
    QLinearGradient light(0, 0, 0, size.height());
    light.setColorAt(0, QColor(255, 255, 255, 60));
    light.setColorAt(1, QColor(0, 0, 0, 70));
    painter.fillPath(shape, light);
    QLinearGradient rim(0, 0, 0, size.height());
    rim.setColorAt(0, QColor(255, 255, 255, 190));
    rim.setColorAt(1, QColor(30, 34, 40, 220));
    painter.strokePath(shape, QPen(QBrush(rim), 1.4));
}

// A dark, sunken display: the hole itself is pure black, its lip is carved into the frame.
void DrawDisplay(QPainter& painter, const QRect& hole) {
    // The lip's line runs 1 to 2 pixels outside the hole: for a hole starting at column 11 it
    // fills column 9 and leaves column 10 as metal. Dark above and light below makes the display
    // look sunken.
    const QRectF lip = QRectF(hole).adjusted(-1.5, -1.5, 1.5, 1.5);
    QLinearGradient edge(lip.topLeft(), lip.bottomLeft());
    edge.setColorAt(0, QColor(20, 22, 26));
    edge.setColorAt(1, QColor(235, 238, 242));
    painter.setPen(QPen(QBrush(edge), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(lip, 2, 2);
    painter.fillRect(hole, Qt::black);
}

void DrawTabTitle(QPainter& painter, const QRectF& tab, const QString& title) {
    const QFont font = SansFont(9);
    QPainterPath text;
    text.addText(0, 0, font, title);
    const QRectF box = text.boundingRect();
    // Centring uses the bounds of the glyph outlines, not the font's metrics: a box from x = 2 to
    // 62 has its centre at 32, so a tab centred on 75.5 moves it by 43.5.
    const QPointF at(tab.center().x() - box.center().x(), tab.center().y() - box.center().y());
    // The pale copy, 0.8 lower, goes first; the dark text then covers all but its lower edge,
    // which looks engraved.
    painter.fillPath(text.translated(at + QPointF(0, 0.8)), QColor(255, 255, 255, 140));
    painter.fillPath(text.translated(at), QColor(26, 30, 36));
}

void DrawScrew(QPainter& painter, QPointF at) {
    // The highlight sits up and to the left of the centre, which makes the flat disc look domed.
    QRadialGradient head(at - QPointF(0.8, 0.8), 3);
    head.setColorAt(0, QColor(240, 242, 245));
    head.setColorAt(1, QColor(90, 96, 104));
    painter.setPen(QPen(QColor(40, 44, 50), 0.6));
    painter.setBrush(head);
    painter.drawEllipse(at, 2.2, 2.2);
    painter.setPen(QPen(QColor(50, 54, 60), 0.8));
    painter.drawLine(at + QPointF(-1.3, 1.3), at + QPointF(1.3, -1.3));
}

// A panel of the info window's kind: a title tab centred above a body 80 high, its black
// display 48 high, a screw in each lower corner.
QImage DrawDisplayPanel(int width, double tabWidth, const QString& title) {
    QImage picture = NewPicture(width, 80);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // For the info window, (150 - 130) / 2 puts the tab at 10. The generator cuts the top 20 rows
    // out as the English title, so whatever depends on the title's language has to stay within
    // them.
    const double tabLeft = (width - tabWidth) / 2;
    const QRectF tab(tabLeft + 0.5, 0.5, tabWidth, 20);
    const QPainterPath shape = WindowShape(tab, 9.5, QRectF(0.5, 10.5, width - 1, 69), 4.5);
    FillFrame(painter, shape, LogicalSize(picture));
    DrawTabTitle(painter, QRectF(tabLeft, 0, tabWidth + 1, 21), title);
    DrawDisplay(painter, QRect(11, 21, width - 22, 48));
    DrawScrew(painter, QPointF(5.5, 74.5));
    DrawScrew(painter, QPointF(width - 5.5, 74.5));
    return picture;
}

} // namespace

QImage DrawInfoBackground(const QString& title) {
    return DrawDisplayPanel(150, 130, title);
}

QImage DrawLyricsBackground(const QString& title) {
    return DrawDisplayPanel(300, 150, title);
}

QImage DrawPLEditorSkin(const QString& title) {
    QImage picture = NewPicture(240, 320);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tab(40.5, 0.5, 160, 19);
    const QPainterPath shape = WindowShape(tab, 9.5, QRectF(0.5, 10.5, 239, 309), 4.5);
    FillFrame(painter, shape, LogicalSize(picture));
    DrawTabTitle(painter, QRectF(40, 0, 161, 20), title);
    DrawDisplay(painter, QRect(10, 20, 218, 219));
    // The stone panel that carries the buttons.
    const QRectF panel(6.5, 244.5, 227, 70);
    QPainterPath panelPath;
    panelPath.addRoundedRect(panel, 4, 4);
    // The clip keeps the marble inside the rounded corners. It has to be lifted before the edge
    // and screws are drawn, or it would cut off the outer half of the edge line and the screws,
    // whose centres lie outside the panel.
    painter.save();
    painter.setClipPath(panelPath);
    FillMarble(painter, panel, QColor(150, 154, 160), 240320u);
    painter.restore();
    QLinearGradient edge(panel.topLeft(), panel.bottomLeft());
    edge.setColorAt(0, QColor(30, 34, 40));
    edge.setColorAt(1, QColor(240, 242, 246));
    painter.strokePath(panelPath, QPen(QBrush(edge), 1.0));
    for (const QPointF at : {QPointF(5, 16), QPointF(235, 16), QPointF(5, 241), QPointF(235, 241),
                             QPointF(5, 316), QPointF(235, 316)}) {
        DrawScrew(painter, at);
    }
    return picture;
}

QImage DrawAboutBanner() {
    QImage picture = NewPicture(41, 128);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outline(0.5, 0.5, 40, 127);
    QPainterPath frame;
    frame.addRoundedRect(outline, 5, 5);
    FillBrushedMetal(painter, frame, QPointF(20.5, 160), 170);
    QPainterPath glass;
    glass.addRoundedRect(outline.adjusted(3, 3, -3, -3), 3, 3);
    QLinearGradient depth(0, 0, 41, 0);
    depth.setColorAt(0, QColor(12, 14, 17));
    depth.setColorAt(0.45, QColor(40, 46, 54));
    depth.setColorAt(1, QColor(8, 9, 11));
    painter.fillPath(glass, depth);
    painter.strokePath(frame, QPen(QColor(30, 34, 40), 1.0));
    painter.strokePath(glass, QPen(QColor(0, 0, 0, 200), 1.0));

    // At x = 6, a 29 wide emblem leaves 6 on either side of the 41 wide banner.
    const QImage emblem = DrawTrayIcon(29);
    painter.drawImage(6, 7, emblem);

    QPainterPath name;
    name.addText(0, 0, SansFont(15), QStringLiteral("TUNELET"));
    const QRectF box = name.boundingRect();
    // The calls act on the text in reverse order: its centre moves to the origin, it turns a
    // quarter anticlockwise to read upwards, and then it moves to (20.5, 82). Rotating before
    // centring would swing it away from that point.
    QTransform upright;
    upright.translate(20.5, 82);
    upright.rotate(-90);
    upright.translate(-box.center().x(), -box.center().y());
    const QPainterPath standing = upright.map(name);
    // The halo goes under the letters so that their edges stay crisp. It is as large as the
    // banner, so drawing it at (0, 0) lines it up with them.
    painter.drawImage(0, 0,
                      GlowLayer(standing, QColor(60, 255, 100, 190), 2, LogicalSize(picture)));
    QLinearGradient core(0, 40, 0, 125);
    core.setColorAt(0, QColor(235, 255, 238));
    core.setColorAt(1, QColor(110, 255, 140));
    painter.fillPath(standing, core);
    return picture;
}

} // namespace tunelet::art
