#include "ffmpegadapter.h"

namespace durivo {

namespace {

const QString NullDevice = QStringLiteral("/dev/null");

bool IsNulDevice(const QString& a)
{
    return a.compare(QLatin1String("NUL"), Qt::CaseInsensitive) == 0;
}

} // namespace

TAdaptedArguments AdaptFFmpegArguments(const QStringList& in)
{
    TAdaptedArguments out;
    for (const QString& a : in)
        out.Arguments << (IsNulDevice(a) ? NullDevice : a);
    return out;
}

} // namespace durivo
