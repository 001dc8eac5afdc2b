/*
 * Desktop-facing helpers for the windows: fonts, the application style, a nested busy cursor,
 * opening links, window placement and marking controls as unavailable. They are free functions
 * that share two things: gBusyDepth, which counts open busy sections, and a dynamic property that
 * stays on a marked control or action. TBusyCursor pairs the begin and end calls by scope, as
 * OpenLink shows. The counter has no locking, and like the widget calls around it belongs to the
 * GUI thread.
 */
#include "shellservices.h"

#include "platform/shell.h"

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <QWindow>

namespace durivo {

namespace {

int gBusyDepth = 0;
constexpr char kPendingProperty[] = "durivoNotAvailable";

QPalette DarkPalette()
{
    QPalette p;
    const QColor window(53, 53, 53), base(35, 35, 35), text(225, 225, 225), disabled(127, 127, 127);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Link, QColor(42, 130, 218));
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::PlaceholderText, disabled);
    // setColor without a group fills the active, inactive and disabled groups alike, so the grey
    // for disabled text must be set after the calls above.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    return p;
}

} // namespace

QString SystemHintFontName()
{
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

void SetFont(QWidget* form, const QString& fontName)
{
    if (!form || fontName.isEmpty())
        return;
    // Setting a font sends change events through the whole tree: only where the family differs.
    if (form->font().family() != fontName) {
        QFont f = form->font();
        f.setFamily(fontName);
        form->setFont(f);
    }
    // Controls without a font of their own inherit it; those with one keep their size and weight.
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (!w->testAttribute(Qt::WA_SetFont) || w->font().family() == fontName)
            continue;
        QFont cf = w->font();
        cf.setFamily(fontName);
        w->setFont(cf);
    }
}

bool ApplySkin(const QString& skinName)
{
    const QString name = skinName.trimmed();
    if (name.isEmpty())
        return false;
    QString styleName = name;
    bool dark = false;
    if (name.endsWith(QLatin1String(" Dark"), Qt::CaseInsensitive)) {
        // The suffix has 5 characters including its space: "Fusion Dark" has 11, so the first 6
        // give "Fusion".
        styleName = name.left(name.length() - 5).trimmed();
        dark = true;
    }
    // Replacing a style with one of the same kind re-polishes every widget for nothing.
    if (!dark && QApplication::style()->name().compare(styleName, Qt::CaseInsensitive) == 0)
        return true;
    // Nothing has been changed up to here, so an unknown name leaves both style and palette as
    // they were. On success setStyle takes ownership of the object.
    QStyle* style = QStyleFactory::create(styleName);
    if (!style)
        return false;
    QApplication::setStyle(style);
    // Without " Dark" the colours stay the desktop's (a dark desktop theme stays dark); an empty palette
    // resolves to the platform theme's, or the style's own where the desktop gives none.
    QApplication::setPalette(dark ? DarkPalette() : QPalette());
    return true;
}

void BeginBusyCursor()
{
    // Only the step from 0 to 1 sets the cursor. Two nested sections count 1, 2, 1, 0, and the
    // cursor is restored at the last step.
    if (gBusyDepth++ == 0)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void EndBusyCursor()
{
    // A surplus End is ignored; a negative count would make the next Begin miss the zero and show
    // no wait cursor.
    if (gBusyDepth <= 0)
        return;
    if (--gBusyDepth == 0)
        QApplication::restoreOverrideCursor();
}

int BusyCursorDepth()
{
    return gBusyDepth;
}

bool OpenLink(const QString& link, const QString& baseFolder)
{
    const QString target = link.trimmed();
    if (target.isEmpty())
        return false;
    TBusyCursor busy;
    return OpenWithShell(target, baseFolder);
}

void PlaceOver(QWidget* window, QWidget* owner)
{
    if (!window || !owner)
        return;
    // Asking for the id forces the native window to be created; before that windowHandle() may be
    // null and the two windows could not be tied together.
    window->winId();
    if (window->windowHandle() && owner->window()->windowHandle())
        window->windowHandle()->setTransientParent(owner->window()->windowHandle());
    QRect area = owner->window()->frameGeometry();
    // A hidden owner has no useful position, so the centre of its screen's free area is used
    // instead.
    if (!owner->window()->isVisible() || area.isEmpty()) {
        if (const QScreen* s = owner->screen())
            area = s->availableGeometry();
    }
    // The size includes the frame as known at this moment. For an owner at 100,100 sized 800 x 600
    // and a window of 400 x 300, the top left corner becomes 300,250.
    QRect r(QPoint(), window->frameGeometry().size());
    r.moveCenter(area.center());
    window->move(r.topLeft());
}

void MarkNotAvailable(QWidget* control)
{
    control->setProperty(kPendingProperty, true);
    control->setEnabled(false);
    control->setToolTip(QLatin1String(kNotAvailableText));
}

void MarkNotAvailable(QAction* action)
{
    action->setProperty(kPendingProperty, true);
    action->setEnabled(false);
    action->setToolTip(QLatin1String(kNotAvailableText));
    action->setStatusTip(QLatin1String(kNotAvailableText));
}

bool IsNotAvailable(const QObject* object)
{
    // An object that was never marked has no such property; the invalid value reads as false, as
    // does a null object.
    return object && object->property(kPendingProperty).toBool();
}

void SetEnabledUnlessPending(QWidget* control, bool enabled)
{
    if (control)
        control->setEnabled(enabled && !IsNotAvailable(control));
}

} // namespace durivo
