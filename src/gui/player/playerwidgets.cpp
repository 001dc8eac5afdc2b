#include "playerwidgets.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace durivo {

TVideoSurface::TVideoSurface(QWidget* parent) : QWidget(parent)
{
    // Native from the first WindowHandle() on: a native child shown or hidden with its page costs the
    // window a second repaint and, on some platforms, an activation.
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(64, 48);
}

void TVideoSurface::SetPlaying(bool playing)
{
    FPlaying = playing;
    if (!playing)
        update();
}

void TVideoSurface::paintEvent(QPaintEvent* event)
{
    if (FPlaying)
        return; // MPlayer's picture
    QPainter(this).fillRect(event->rect(), Qt::black);
}

void TVideoSurface::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit DoubleClicked();
}

TGauge::TGauge(QWidget* parent) : QProgressBar(parent)
{
    setTextVisible(false);
    setRange(0, 1);
    setValue(0);
    setMaximumHeight(14);
}

int TGauge::ValueAt(int x) const
{
    const int w = contentsRect().width();
    if (w <= 0)
        return 0;
    return qBound(0, int(std::lround(double(x - contentsRect().left()) * maximum() / w)), maximum());
}

void TGauge::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit Clicked(ValueAt(event->position().toPoint().x()));
    QProgressBar::mousePressEvent(event);
}

} // namespace durivo
