/*
 * Draws small icons from lines and shapes instead of loading pictures. DrawnIcon wraps a kind in a
 * TDrawnIconEngine and hands it to a QIcon; when Qt wants the picture, the engine takes the ink
 * from the application palette, scales the painter and calls Paint, which knows only a 16x16 grid.
 * StandardIcon maps the style's media signs to the same engine and leaves the other kinds to the
 * style.
 */
#include "icons.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QTransform>

namespace durivo {

namespace {

// Paints on a 16x16 grid; the painter is scaled to the pixmap size.
void Paint(QPainter& p, TDrawnIcon kind, const QColor& ink)
{
    // The pen width is in grid units, so it grows with the icon: 1.6 units become 3.2 pixels at
    // 32x32.
    QPen pen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case TDrawnIcon::Add:
        p.drawLine(QPointF(8, 3), QPointF(8, 13));
        p.drawLine(QPointF(3, 8), QPointF(13, 8));
        break;
    case TDrawnIcon::Remove:
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case TDrawnIcon::Play: {
        QPainterPath tri;
        tri.moveTo(4.5, 3);
        tri.lineTo(13, 8);
        tri.lineTo(4.5, 13);
        tri.closeSubpath();
        p.fillPath(tri, ink);
        break;
    }
    case TDrawnIcon::Stop:
        p.fillRect(QRectF(4, 4, 8, 8), ink);
        break;
    case TDrawnIcon::Pause:
        p.fillRect(QRectF(4, 3, 3, 10), ink);
        p.fillRect(QRectF(9, 3, 3, 10), ink);
        break;
    case TDrawnIcon::SeekBack:
    case TDrawnIcon::SeekForward: {
        QPainterPath arrows;
        // Two triangles, 6.5 wide, start at 1.5 and 8, so the pair spans 1.5 to 14.5 and sits
        // centred on the 16-unit grid.
        for (qreal x : {1.5, 8.0}) {
            arrows.moveTo(x, 3);
            arrows.lineTo(x + 6.5, 8);
            arrows.lineTo(x, 13);
            arrows.closeSubpath();
        }
        // Mirrors the forward arrows with x' = 16 - x: a tip at 14.5 moves to 1.5, and the pair
        // keeps its place in the grid.
        if (kind == TDrawnIcon::SeekBack)
            arrows = QTransform(-1, 0, 0, 1, 16, 0).map(arrows);
        p.fillPath(arrows, ink);
        break;
    }
    case TDrawnIcon::Volume:
    case TDrawnIcon::Muted: {
        QPainterPath speaker;
        speaker.moveTo(2.5, 6);
        speaker.lineTo(5, 6);
        speaker.lineTo(8.5, 3);
        speaker.lineTo(8.5, 13);
        speaker.lineTo(5, 10);
        speaker.lineTo(2.5, 10);
        speaker.closeSubpath();
        p.fillPath(speaker, ink);
        if (kind == TDrawnIcon::Muted) {
            p.drawLine(QPointF(10.5, 5.5), QPointF(14.5, 10.5));
            p.drawLine(QPointF(14.5, 5.5), QPointF(10.5, 10.5));
        } else {
            // Qt counts arc angles in sixteenths of a degree, from three o'clock and
            // counterclockwise. Starting at -60 and sweeping 120 gives a wave that opens towards
            // the speaker.
            p.drawArc(QRectF(7, 5, 5, 6), -60 * 16, 120 * 16);
            p.drawArc(QRectF(7, 3, 8, 10), -60 * 16, 120 * 16);
        }
        break;
    }
    case TDrawnIcon::Fullscreen:
        p.drawPolyline(QPolygonF({QPointF(3, 6), QPointF(3, 3), QPointF(6, 3)}));
        p.drawPolyline(QPolygonF({QPointF(10, 3), QPointF(13, 3), QPointF(13, 6)}));
        p.drawPolyline(QPolygonF({QPointF(13, 10), QPointF(13, 13), QPointF(10, 13)}));
        p.drawPolyline(QPolygonF({QPointF(6, 13), QPointF(3, 13), QPointF(3, 10)}));
        break;
    case TDrawnIcon::Cut:
        p.drawEllipse(QRectF(2.5, 10, 3.5, 3.5));
        p.drawEllipse(QRectF(10, 10, 3.5, 3.5));
        p.drawLine(QPointF(5.5, 10.5), QPointF(12, 2.5));
        p.drawLine(QPointF(10.5, 10.5), QPointF(4, 2.5));
        break;
    case TDrawnIcon::Effects:
        p.drawLine(QPointF(3, 13), QPointF(10, 6));
        p.drawLine(QPointF(11.5, 2), QPointF(11.5, 5));
        p.drawLine(QPointF(10, 3.5), QPointF(13, 3.5));
        p.drawLine(QPointF(13.5, 7), QPointF(13.5, 9));
        p.drawLine(QPointF(6, 2), QPointF(6, 4));
        break;
    case TDrawnIcon::Refresh: {
        // The arc runs from 30 to 310 degrees and leaves a gap of 80 on the right. Its start lies
        // near (12.3, 5.5), inside the arrow head filled below, so the two join.
        p.drawArc(QRectF(3, 3, 10, 10), 30 * 16, 280 * 16);
        QPainterPath head;
        head.moveTo(13.5, 2);
        head.lineTo(13.5, 6.5);
        head.lineTo(9, 6.5);
        head.closeSubpath();
        p.fillPath(head, ink);
        break;
    }
    }
}

// Paints on demand at the size and state asked for, so an icon costs nothing until it is shown.
class TDrawnIconEngine : public QIconEngine {
public:
    // The size is only reported by availableSizes; painting follows the rectangle it is given.
    TDrawnIconEngine(TDrawnIcon kind, QSize size) : FKind(kind), FSize(size) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        // The palette is read at each paint, so an existing icon takes on new colours when it is
        // next painted. Modes other than Disabled share the Active colour.
        const QPalette pal = QApplication::palette();
        const QColor ink = pal.color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active,
                                     QPalette::ButtonText);
        // The painter belongs to the caller, so its transform, pen and hints are put back
        // afterwards.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Translate has to come before scale, or the offset would be scaled as well. For a 32x32
        // rectangle at (10, 20), grid point (8, 8) lands at (26, 36).
        painter->translate(rect.topLeft());
        painter->scale(rect.width() / 16.0, rect.height() / 16.0);
        Paint(*painter, FKind, ink);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        // A new QPixmap has undefined contents; without this fill the background would not be
        // transparent.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        // A default QSize is -1 x -1 and so not valid, which gives an empty list: no fixed size to
        // report.
        return FSize.isValid() ? QList<QSize>{FSize} : QList<QSize>{};
    }

    QIconEngine* clone() const override { return new TDrawnIconEngine(FKind, FSize); }

private:
    TDrawnIcon FKind;
    QSize FSize;
};

} // namespace

QIcon DrawnIcon(TDrawnIcon kind, QSize size)
{
    // The QIcon takes ownership of the engine and deletes it.
    return QIcon(new TDrawnIconEngine(kind, size));
}

QIcon StandardIcon(const QStyle* style, QStyle::StandardPixmap kind)
{
    // The style is used only in the default case, so the kinds listed here look the same under
    // every style.
    switch (kind) {
    case QStyle::SP_MediaPlay: return DrawnIcon(TDrawnIcon::Play);
    case QStyle::SP_MediaPause: return DrawnIcon(TDrawnIcon::Pause);
    case QStyle::SP_MediaStop: return DrawnIcon(TDrawnIcon::Stop);
    case QStyle::SP_MediaSeekBackward: return DrawnIcon(TDrawnIcon::SeekBack);
    case QStyle::SP_MediaSeekForward: return DrawnIcon(TDrawnIcon::SeekForward);
    case QStyle::SP_MediaVolume: return DrawnIcon(TDrawnIcon::Volume);
    case QStyle::SP_MediaVolumeMuted: return DrawnIcon(TDrawnIcon::Muted);
    default: return style->standardIcon(kind);
    }
}

} // namespace durivo
