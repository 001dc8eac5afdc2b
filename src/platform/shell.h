#pragma once
#include <QString>

#include <functional>

class QObject;

namespace durivo {

// Opens a link, file or folder with the desktop's default handler. Relative paths are taken
// from baseFolder. False when nothing could handle it.
bool OpenWithShell(const QString& target, const QString& baseFolder = {});
// Shows a file selected in the file manager, or opens its folder when no file manager answers. Returns at
// once; done(false) follows on context's thread when neither worked (not called once context is gone).
void ShowInFileManager(const QString& filePath, QObject* context, std::function<void(bool)> done);

// "PRETTY_NAME" of /etc/os-release, trimmed.
QString OperatingSystemName();
// "model name" of /proc/cpuinfo, trimmed.
QString ProcessorName();

} // namespace durivo
