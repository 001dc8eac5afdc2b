#include "myprocess.h"

#include "core/engine/progresslist.h"
#include "core/tools/consolerunner.h"

namespace durivo {

TMyProcess::TMyProcess(QObject* parent) : QObject(parent), FProcess(new TConsoleRunner(this)) {}
TMyProcess::~TMyProcess() = default;
void TMyProcess::SetProgressList(TProgressListModel* list) { FProgressList = list; }
void TMyProcess::ResetValues() {}
void TMyProcess::Start() {}
void TMyProcess::Stop() {}
QStringList TMyProcess::GetConsoleOutput() const { return FProcess->GetConsoleOutput(); }
qint64 TMyProcess::ProcessID() const { return FProcess->ProcessID(); }
QString TMyProcess::CurrentFile() const { return {}; }
TProcessType TMyProcess::CurrentProcessType() const { return TProcessType::ffmpeg; }
int TMyProcess::CurrentDuration() const { return 0; }
QString TMyProcess::Info() const { return {}; }
QString TMyProcess::ExeName() const { return {}; }
int TMyProcess::FileIndex() const { return 0; }
QList<int> TMyProcess::FailedFileIndexes() const { return {}; }

} // namespace durivo
