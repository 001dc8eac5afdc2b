#pragma once
#include <QIcon>
#include <QStyle>

namespace durivo {

// Small pictograms drawn in code: looking icons up in the desktop's icon theme costs more at start-up
// than building the whole main window. They are drawn in the palette's text colour when painted, so they
// stay readable on a dark palette.
enum class TDrawnIcon { Add, Remove, Play, Stop, Volume, Fullscreen, Cut, Effects, Refresh, Pause, SeekBack,
                        SeekForward, Muted };

// size: the one size the icon tells it has (as a picture of that size would); none: any size.
QIcon DrawnIcon(TDrawnIcon kind, QSize size = {});
// The style's picture, except for the media signs, whose style pictures are black whatever the palette:
// those are drawn.
QIcon StandardIcon(const QStyle* style, QStyle::StandardPixmap kind);

} // namespace durivo
