#pragma once
// What a running job locks in the main window: the menus, the option panel, Settings, and the other
// pages with their bottom buttons. Recorded before a run, so the end can be compared with the start.
#include "gui/mainform.h"
#include "gui/pages/pagecontroller.h"

#include <QAction>
#include <QList>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <utility>

namespace durivo::testing {

class TLockWatch {
public:
    // working: the page whose job runs (its own controls are its own business).
    TLockWatch(TMainForm& form, TPageController* working)
    {
        for (QAction* a : form.menuBar()->actions())
            FActions.append({a, a->isEnabled()});
        const auto add = [this](QWidget* w) {
            FWidgets.append({w, w->isEnabled()});
            for (QWidget* child : w->findChildren<QWidget*>())
                if (!child->window()->inherits("QMainWindow")) // pop-ups of lists are windows of their own
                    continue;
                else
                    FWidgets.append({child, child->isEnabled()});
        };
        add(form.findChild<QWidget*>(QStringLiteral("OptionsPanel")));
        add(form.findChild<QWidget*>(QStringLiteral("SettingsBtn")));
        for (TPageController* page : form.Pages())
            if (page != working) {
                add(page->Host());
                for (QPushButton* b : page->BottomButtons())
                    add(b);
            }
    }
    // The first of those that can still be used; empty when all are locked.
    QString Usable() const
    {
        for (const auto& [a, before] : FActions)
            if (a && a->isEnabled())
                return QStringLiteral("menu ") + a->text();
        for (const auto& [w, before] : FWidgets)
            if (w && w->isEnabled())
                return Name(w);
        return {};
    }
    // The first whose state is not the one recorded; empty when all are back.
    QString Changed() const
    {
        for (const auto& [a, before] : FActions)
            if (a && a->isEnabled() != before)
                return QStringLiteral("menu ") + a->text();
        for (const auto& [w, before] : FWidgets)
            if (w && w->isEnabled() != before)
                return Name(w);
        return {};
    }
private:
    static QString Name(const QWidget* w)
    {
        return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    }
    QList<std::pair<QPointer<QAction>, bool>> FActions;
    QList<std::pair<QPointer<QWidget>, bool>> FWidgets;
};

} // namespace durivo::testing
