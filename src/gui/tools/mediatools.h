#pragma once
// The four media tool windows of the main window and the menu entries that open them.
#include <QObject>

class QMenu;

#include <memory>

namespace durivo {

class TDubForm;
class TImageAudiotoVideoForm;
class TPageFrame;
class TToolWindow;
class TVideoToGIFForm;
class TWatermarkForm;
struct TToolContext;

// The tool context of the main window: its tool paths, folders, options, "Others" log and enabled state.
TToolContext MainToolContext(TPageFrame& main);

class TMediaTools : public QObject {
    Q_OBJECT
public:
    // Makes the windows and wires the Tools entries of the menu bar and of popup (the converter's Tools
    // button).
    TMediaTools(TPageFrame& main, QMenu* popup);
    ~TMediaTools() override;

    TVideoToGIFForm* VideoToGIFForm() const { return FGif.get(); }
    TWatermarkForm* WatermarkForm() const { return FWatermark.get(); }
    TDubForm* DubForm() const { return FDub.get(); }
    TImageAudiotoVideoForm* ImageAudiotoVideoForm() const { return FImageAudio.get(); }

    // Shows a tool window in front.
    static void Open(TToolWindow* window);

private:
    std::unique_ptr<TVideoToGIFForm> FGif;
    std::unique_ptr<TWatermarkForm> FWatermark;
    std::unique_ptr<TDubForm> FDub;
    std::unique_ptr<TImageAudiotoVideoForm> FImageAudio;
};

} // namespace durivo
