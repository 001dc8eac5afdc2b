/*
 * Builds the four tool windows of the main window and adds an action for each to the Tools
 * button's popup and to the menu bar's Tools menu, where these exist. Each window gets its own
 * context whose functions call back into the page frame, so paths, folders and options are read at
 * the moment of use. Triggering an action goes to Open, and showing the window then disables the
 * main window through SetMainEnabled until the tool is closed.
 */
#include "mediatools.h"

#include "gui/logform.h"
#include "gui/pages/pageframe.h"
#include "gui/tools/mediatoolforms.h"
#include "gui/tools/videotogifform.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>

namespace durivo {

// The lambdas hold a reference to main, so main must outlive each context made here. InfoFile is
// the exception: its value is taken once, now.
TToolContext MainToolContext(TPageFrame& main)
{
    TToolContext c;
    c.FFmpegPath = [&main] { return main.ToolPaths().FFMpegPath; };
    c.ImageMagickPath = [&main] { return main.ToolPaths().ConvertPath; };
    c.TempFolder = [&main] { return main.Folders().TempFolder; };
    c.Options = [&main] { return main.GatherOptions(); };
    c.AddOthersLog = [&main](const QStringList& lines) {
        if (main.LogForm())
            main.LogForm()->OtherLog()->AddLines(lines);
    };
    c.SetMainEnabled = [&main](bool enabled) { main.FrameWindow()->setEnabled(enabled); };
    c.InfoFile = main.InfoFile();
    return c;
}

TMediaTools::TMediaTools(TPageFrame& main, QMenu* popup)
    : QObject(main.FrameWindow()), FGif(std::make_unique<TVideoToGIFForm>(MainToolContext(main))),
      FWatermark(std::make_unique<TWatermarkForm>(MainToolContext(main))),
      FDub(std::make_unique<TDubForm>(MainToolContext(main))),
      FImageAudio(std::make_unique<TImageAudiotoVideoForm>(MainToolContext(main)))
{
    struct TEntry {
        const char* PopupName;   // entry of the converter's Tools button
        const char* MenuName;    // entry of the menu bar's Tools menu
        QString Text;
        TToolWindow* Window;
    };
    const TEntry entries[] = {
        { "DubVideoToolsMenu", "DubVideoMenu", QStringLiteral("Dub Video"), FDub.get() },
        { "VideoToGIFToolsMenu", "VideoToGIFMenu", QStringLiteral("Video to GIF"), FGif.get() },
        { "WatermarkToolsMenu", "WatermarkMenu", QStringLiteral("Watermark"), FWatermark.get() },
        { "ImageAudioToolsMenu", "ImageAudioMenu", QStringLiteral("Image and audio to video"), FImageAudio.get() },
    };
    QMenu* bar = main.MenuActions().Tools;
    // In the menu bar the tools go before the closing group ("Update video downloader").
    QAction* barBefore = nullptr;
    // The last separator wins. With A, separator, B the result is A, new separator, the four
    // tools, old separator, B; with no separator barBefore stays null and Qt appends everything at
    // the end.
    if (bar)
        for (QAction* a : bar->actions())
            if (a->isSeparator())
                barBefore = a;
    if (bar)
        bar->insertSeparator(barBefore);
    for (const TEntry& e : entries) {
        QList<QAction*> actions;
        if (popup) {
            QAction* popupAction = popup->addAction(e.Text);
            popupAction->setObjectName(QLatin1String(e.PopupName));
            actions << popupAction;
        }
        if (bar) {
            auto* barAction = new QAction(e.Text, bar);
            barAction->setObjectName(QLatin1String(e.MenuName));
            bar->insertAction(barBefore, barAction);
            actions << barAction;
        }
        TToolWindow* window = e.Window;
        for (QAction* a : actions)
            connect(a, &QAction::triggered, this, [window] { Open(window); });
    }
}

// Defined here because unique_ptr needs the complete form types to delete them, and the header
// only declares them.
TMediaTools::~TMediaTools() = default;

void TMediaTools::Open(TToolWindow* window)
{
    // show does nothing for a window already open, so raise and activateWindow bring it to the
    // front.
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace durivo
