// durivo-cli encoders: every video encoder the options offer, and whether it works here.
#include "command.h"

#include "core/options/ffmpegfragments.h"
#include "core/options/hardwareencoders.h"
#include "core/tools/hardwareprobe.h"

#include <QJsonObject>

namespace durivo::cli {

namespace {

// Prints a table of video encoders, software rows first and hardware rows after them, followed by
// a count of those that work. Rows() builds the whole table from the hardware probe, and
// RunEncoders() then writes each row as a padded text line or a JSON event. An encoder that does
// not work is an ordinary row carrying its reason, so it does not change the exit status; a bad
// command line or an environment that cannot be loaded does.
struct TEncoderRow {
    QString Codec;  // VideoEncoderList text
    QString Method; // "software", "VAAPI", ...
    QString Encoder;
    bool Works = false;
    QString Reason;
};

QList<TEncoderRow> Rows(THardwareProbe& probe)
{
    QList<TEncoderRow> rows;
    for (int codec = 0; codec < VideoEncoderItems.size(); ++codec) {
        // The loop position is the codec number here, so the order of VideoEncoderItems matters. A
        // codec with no FFmpeg encoder name gets no software row.
        const QString name = FFmpegVideoEncoderName(codec);
        if (name.isEmpty())
            continue;
        const bool works = probe.HasEncoder(name);
        rows.append({ VideoEncoderItems[codec], QStringLiteral("software"), name, works,
                      works ? QString() : QStringLiteral("FFmpeg has no ") + name + QStringLiteral(" encoder") });
    }
    // Codec and method numbers of a status index the two text lists directly, so both must stay
    // within those lists.
    for (const THardwareEncoderStatus& s : probe.All())
        rows.append({ VideoEncoderItems[s.VideoCodec], HardwareMethodItems[s.Method], s.Encoder, s.Works, s.Reason });
    return rows;
}

} // namespace

int RunEncoders(const QStringList& arguments)
{
    TCommandLine cl(QStringLiteral("encoders"), QStringLiteral("encoders [--json]"),
                    QStringLiteral("Lists each video encoder the options offer, software and hardware, with \"works\" "
                                   "or the reason it is not offered. A hardware encoder is tried with a short encode "
                                   "when its device, driver or FFmpeg changed since it was last tried."));
    if (const auto exit = cl.Parse(arguments))
        return *exit;
    TCliEnvironment env;
    if (!LoadEnvironment(&env, false))
        return kExitFailed;
    TCliReporter reporter(cl.Json());
    THardwareProbe probe(env.HardwareProbeSetup());
    // The table is complete before the first line is printed, so hardware tries delay the start of
    // the output, not its middle.
    const QList<TEncoderRow> rows = Rows(probe);
    int working = 0;
    for (const TEncoderRow& r : rows) {
        working += r.Works ? 1 : 0;
        const QString status = r.Works ? QStringLiteral("works") : r.Reason;
        // In the text form a negative width pads on the right: a codec text of 5 characters gets 6
        // spaces to fill 11 columns, and a longer one is not cut.
        if (cl.Json())
            reporter.Event(QJsonObject{ { "event", "encoder" }, { "codec", r.Codec }, { "method", r.Method },
                                        { "encoder", r.Encoder }, { "works", r.Works }, { "status", status } });
        else
            reporter.Result(QStringLiteral("%1 %2 %3 %4")
                                .arg(r.Codec, -11).arg(r.Method, -9).arg(r.Encoder, -12).arg(status));
    }
    if (cl.Json())
        reporter.Event(QJsonObject{ { "event", "summary" }, { "working", working }, { "total", int(rows.size()) } });
    else
        reporter.Result(QStringLiteral("%1 of %2 encoders work here.").arg(working).arg(rows.size()));
    return kExitOk;
}

} // namespace durivo::cli
