#include "mencoderadapter.h"

namespace durivo {

namespace {

const QString NullDevice = QStringLiteral("/dev/null");

bool IsNulDevice(const QString& a)
{
    return a.compare(QLatin1String("NUL"), Qt::CaseInsensitive) == 0;
}

} // namespace

TAdaptedArguments AdaptMEncoderArguments(const QStringList& in)
{
    TAdaptedArguments out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const QString& a = in[i];
        // "-priority" is a Windows-only option; idle priority is set through the OS instead.
        if (a == QLatin1String("-priority")) {
            if (i + 1 < in.size()) {
                if (in[i + 1].compare(QLatin1String("idle"), Qt::CaseInsensitive) == 0)
                    out.IdlePriority = true;
                ++i;
            }
            continue;
        }
        if (a == QLatin1String("-o") && i + 1 < in.size() && IsNulDevice(in[i + 1])) {
            out.Arguments << a << NullDevice;
            ++i;
            continue;
        }
        out.Arguments << a;
    }
    return out;
}

} // namespace durivo
