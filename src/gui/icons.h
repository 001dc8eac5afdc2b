#pragma once
#include <QIcon>

namespace durivo {

// Small pictograms drawn in code: looking icons up in the desktop's icon theme costs more at start-up
// than building the whole main window.
enum class TDrawnIcon { Add, Remove, Play, Stop, Volume, Fullscreen, Cut, Effects, Refresh };

QIcon DrawnIcon(TDrawnIcon kind);

} // namespace durivo
