#pragma once
#include <QString>

class QAction;
class QObject;
class QWidget;

namespace durivo {

// The user's UI font family (the one every window sets on creation).
QString SystemHintFontName();

// Sets the font family of a window and of every control in it that carries a font of its own.
void SetFont(QWidget* form, const QString& fontName);

// Selects the widget style named by the branding "Skin" ("Fusion", "Fusion Dark", or any installed
// style name). A name ending in " Dark" brings a dark palette; any other keeps the desktop's colours.
// An unknown name leaves the current style. False when nothing matched.
bool ApplySkin(const QString& skinName);

// The nested busy cursor: the first Begin shows the wait cursor, the last End restores it.
void BeginBusyCursor();
void EndBusyCursor();
int BusyCursorDepth();

class TBusyCursor {
public:
    TBusyCursor() { BeginBusyCursor(); }
    ~TBusyCursor() { EndBusyCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// Opens a link or file through the desktop under the busy cursor; a relative path is taken from
// baseFolder. False for an empty link or when nothing could open it.
bool OpenLink(const QString& link, const QString& baseFolder);

// Centres a top-level window over another one and ties it to it (no taskbar entry of its own,
// stays above it) without making it a child, so disabling the other window leaves it usable.
void PlaceOver(QWidget* window, QWidget* owner);

// Controls and commands whose behaviour is not built yet: disabled with a tooltip saying so.
// SetEnabledUnlessPending never enables them.
inline constexpr char kNotAvailableText[] = "Not available yet";
void MarkNotAvailable(QWidget* control);
void MarkNotAvailable(QAction* action);
bool IsNotAvailable(const QObject* object);
void SetEnabledUnlessPending(QWidget* control, bool enabled);

} // namespace durivo
