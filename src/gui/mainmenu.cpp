/*
 * Fills the menu bar with the File, Edit, Tools and Help menus and returns pointers to the actions
 * the program needs later. The actions are created here with their names and shortcuts but, apart
 * from the Help links, without handlers: the caller connects them through the returned struct. The
 * Help links are complete on return, as each carries its target and calls openLink. The menus own
 * their actions, so the returned pointers last as long as the menu bar.
 */
#include "mainmenu.h"

#include "controls.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace durivo {

TMainMenu BuildMainMenu(QMenuBar* bar, const TBranding& b, QObject* context,
                        const std::function<void(const QString&)>& openLink)
{
    bar->setObjectName(QStringLiteral("MainMenu1"));
    // Makes one named action. An empty key leaves it without a shortcut.
    const auto item = [](QMenu* menu, const QString& text, const char* name, const QKeySequence& key = {}) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty())
            a->setShortcut(key);
        return a;
    };

    TMainMenu menu;
    TMainMenuActions& m = menu.Actions;
    QMenu* file = Named(bar->addMenu(QStringLiteral("&File")), "FileMenu");
    // QMenu does not show the tooltips of its actions by default. Without this a reason put on a
    // disabled entry would stay unseen.
    file->setToolTipsVisible(true);
    m.AddFile = item(file, QStringLiteral("Add File"), "AddFileMenu", QKeySequence(Qt::CTRL | Qt::Key_F));
    m.AddFolder = item(file, QStringLiteral("Add Folder"), "AddFolderMenu", QKeySequence(Qt::CTRL | Qt::Key_G));
    m.AddFolderTree
        = item(file, QStringLiteral("Add Folder Tree"), "AddFolderTreeMenu", QKeySequence(Qt::CTRL | Qt::Key_H));
    file->addSeparator();
    m.Exit = item(file, QStringLiteral("Exit"), "ExitMenu", QKeySequence(Qt::CTRL | Qt::Key_X));

    QMenu* edit = Named(bar->addMenu(QStringLiteral("&Edit")), "EditMenu");
    edit->setToolTipsVisible(true);
    // The key works in the whole window, but an editable line edit with the focus claims Delete
    // for its own text first.
    m.Remove = item(edit, QStringLiteral("Remove"), "RemoveMenu", QKeySequence(Qt::Key_Delete));
    m.RemoveAll = item(edit, QStringLiteral("Remove All"), "RemoveAllMenu", QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    edit->addSeparator();
    m.Up = item(edit, QStringLiteral("Up"), "UpMenu", QKeySequence(Qt::CTRL | Qt::Key_Up));
    m.Down = item(edit, QStringLiteral("Down"), "DownMenu", QKeySequence(Qt::CTRL | Qt::Key_Down));
    edit->addSeparator();
    m.SelectAll = item(edit, QStringLiteral("Select All"), "SelectAllMenu", QKeySequence(Qt::CTRL | Qt::Key_A));
    m.SelectNone = item(edit, QStringLiteral("Select None"), "SelectNoneMenu", QKeySequence(Qt::CTRL | Qt::Key_N));
    m.ReverseSelection = item(edit, QStringLiteral("Reverse Selection"), "ReverseSelectionMenu");
    edit->addSeparator();
    m.Settings = item(edit, QStringLiteral("Settings"), "SettingsMenu", QKeySequence(Qt::CTRL | Qt::Key_S));

    // The menu itself is also kept in the actions, so others can reach it later.
    QMenu* tools = m.Tools = Named(bar->addMenu(QStringLiteral("&Tools")), "ToolsMainMenu");
    tools->setToolTipsVisible(true);
    m.FileInfo = item(tools, QStringLiteral("File Info"), "FileInfoMenu");
    m.CustomOptions = item(tools, QStringLiteral("Custom Options"), "CustomOptionsMenu");
    m.Effects = item(tools, QStringLiteral("Video-Audio Effects"), "EffectsMenu");
    m.Delays = item(tools, QStringLiteral("Delays"), "DelaysMenu");
    m.Trim = item(tools, QStringLiteral("Trim"), "TrimMenu");
    tools->addSeparator();
    menu.UpdateVideoDownloader = item(tools, QStringLiteral("Update video downloader"), "UpdateVideoDownloaderMenu");

    QMenu* help = Named(bar->addMenu(QStringLiteral("&Help")), "HelpMenu");
    help->setToolTipsVisible(true);
    // Capturing by reference is fine because this lambda is used only within the function. The
    // connected one inside lives on and therefore copies openLink and target.
    const auto link = [&](const QString& text, const char* name, const QString& target, const QKeySequence& key = {}) {
        QAction* a = item(help, text, name, key);
        // A link of blanks alone counts as empty. The entry stays visible but disabled, with the
        // reason as its tooltip, and a disabled action does not trigger.
        if (target.trimmed().isEmpty()) {
            a->setEnabled(false);
            a->setToolTip(QStringLiteral("No link is configured"));
        }
        QObject::connect(a, &QAction::triggered, context, [openLink, target] { openLink(target); });
    };
    link(QStringLiteral("Help contents"), "HelpContentsMenu", b.HelpContectLink, QKeySequence(Qt::Key_F1));
    link(QStringLiteral("Homepage"), "HomepageMenu", b.HelpHomePageLink);
    link(QStringLiteral("More free tools"), "MoreFreeToolsMenu", b.HelpMoreFreeToolsLink);
    help->addSeparator();
    // This entry and the next share one address.
    link(QStringLiteral("Report a bug"), "ReportBugMenu", b.HelpSupportLink);
    link(QStringLiteral("Contact technical support"), "SupportMenu", b.HelpSupportLink);
    help->addSeparator();
    menu.Logs = item(help, QStringLiteral("Logs"), "LogsMenu");
    menu.GenerateLogs = item(help, QStringLiteral("Generate logs"), "GenerateLogsMenu");
    help->addSeparator();
    menu.About = item(help, QStringLiteral("About"), "AboutMenu");
    return menu;
}

} // namespace durivo
