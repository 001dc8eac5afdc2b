// A conversion batch through the main window, without a screen (QT_QPA_PLATFORM=offscreen).
//
//   bench_convert_bench PROGRAM_FOLDER OUTPUT_FOLDER LIST_FILE
//
// Adds the files of LIST_FILE, converts them with FFmpeg (Mpeg 4 + Mp3 in AVI) on two processes with
// "Export to script" on and the post-encode action "Close", and prints
// "files=N failed=F wall_ms=W self_cpu_ms=S self_system_ms=K children_cpu_ms=C script=PATH" for the batch alone (from
// Start to the end of the finishing steps): the processor time of this process (K of it in the kernel)
// and of the tools.
// Exit code 0 when every file converted.
#include "core/app/branding.h"
#include "core/app/inifile.h"
#include "core/media/sourcelistmodel.h"
#include "gui/addform.h"
#include "gui/mainform.h"
#include "gui/pages/conversioncontroller.h"
#include "gui/pages/converterpage.h"
#include "gui/pages/sourcelistcontroller.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

#include <cstdio>

#include <sys/resource.h>

using namespace durivo;

namespace {

long long Ms(const timeval& t)
{
    return t.tv_sec * 1000LL + t.tv_usec / 1000;
}

// Processor time of who, ms: user + system, or one of them.
long long CpuMs(int who, bool user = true, bool system = true)
{
    rusage usage {};
    getrusage(who, &usage);
    return (user ? Ms(usage.ru_utime) : 0) + (system ? Ms(usage.ru_stime) : 0);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_convert_bench PROGRAM_FOLDER OUTPUT_FOLDER LIST_FILE\n");
        return 2;
    }
    TMainFormEnvironment env;
    env.ProgramFolder = QString::fromLocal8Bit(argv[1]);
    const QString output = QString::fromLocal8Bit(argv[2]);
    const QString list = QString::fromLocal8Bit(argv[3]);
    QString error;
    if (!LoadBranding(BrandingFilePath(env.ProgramFolder), &env.Branding, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    env.Arguments = {env.ProgramFolder + QStringLiteral("/durivo")};
    env.Quit = [](int code) { QMetaObject::invokeMethod(qApp, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection); };

    TMainForm form(env);
    TAddForm add(&form);
    form.SetAddForm(&add);
    form.show();
    {
        TIniFile ini(form.InfoFile());
        ini.WriteInteger(QStringLiteral("Options"), QStringLiteral("ProcessNumber"), 1);
        ini.WriteBool(QStringLiteral("options"), QStringLiteral("playsound"), false);
        ini.WriteBool(QStringLiteral("Options"), QStringLiteral("FolderStruct"), true);
    }
    TMainOptions o = form.GatherMainOptions();
    o.VideoCodec = vcMpeg4;
    o.AudioCodec = acMp3;
    o.Container = ctAVI;
    o.Encoder = enFFmpeg;
    o.TwoPass = false;
    o.EnableSubtitles = false;
    o.SameAsSource = false;
    o.ExportScript = true;
    o.OutputFolder = output;
    form.ApplyMainOptions(o);
    TSourceListController* sources = form.ConverterPage()->Sources();
    TConversionController* conversion = form.ConverterPage()->Conversion();
    conversion->SetPostEncodeActionIndex(paClose);

    QElapsedTimer clock;
    long long self0 = 0, children0 = 0, system0 = 0;
    int failed = -1;
    QObject::connect(conversion, &TConversionController::ConversionFinished, &form, [&failed](int f) { failed = f; });
    QObject::connect(sources, &TSourceListController::AddingFinished, &form, [&] {
        self0 = CpuMs(RUSAGE_SELF);
        children0 = CpuMs(RUSAGE_CHILDREN);
        system0 = CpuMs(RUSAGE_SELF, false, true);
        clock.start();
        conversion->StartBtnClick();
        if (!conversion->IsConverting())
            QCoreApplication::exit(3);
    });
    sources->RestoreItems({}); // the list kept by the round before
    sources->AddListFile(list);
    const int code = app.exec();
    const long long wall = clock.elapsed();
    const QFileInfoList scripts =
        QDir(form.Folders().AppDataFolder + QStringLiteral("Script")).entryInfoList({QStringLiteral("*.sh")}, QDir::Files, QDir::Time);
    std::printf("files=%d failed=%d wall_ms=%lld self_cpu_ms=%lld self_system_ms=%lld children_cpu_ms=%lld script=%s\n",
                sources->SourceList()->Count(), failed, wall, CpuMs(RUSAGE_SELF) - self0,
                CpuMs(RUSAGE_SELF, false, true) - system0, CpuMs(RUSAGE_CHILDREN) - children0, scripts.isEmpty() ? "" : qPrintable(scripts.first().filePath()));
    form.SetAddForm(nullptr);
    return code;
}
