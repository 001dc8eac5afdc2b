#pragma once
#include <QProgressBar>
#include <QWidget>

namespace durivo {

// A native child window MPlayer draws into (its winId is MPlayer's -wid; made when first asked for).
// Black while nothing plays; while a player draws, Qt paints nothing over the picture.
class TVideoSurface : public QWidget
{
    Q_OBJECT
public:
    explicit TVideoSurface(QWidget* parent = nullptr);
    quint64 WindowHandle() { return quint64(winId()); }
    void SetPlaying(bool playing);

signals:
    void DoubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool FPlaying = false;
};

// A gauge from 0 to its maximum; a left click at x means x * maximum / width, rounded.
class TGauge : public QProgressBar
{
    Q_OBJECT
public:
    explicit TGauge(QWidget* parent = nullptr);
    int ValueAt(int x) const;

signals:
    void Clicked(int value);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace durivo
