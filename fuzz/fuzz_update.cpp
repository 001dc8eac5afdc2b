// The version file's body as a web server sends it.
#include "fuzztext.h"

#include "core/app/updatecheck.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    if (!durivo::AnnouncesNewerVersion(body))
        return 0;
    // Only one line of digits (a final line break: LF, CR LF or CR) above the built-in number says yes.
    QByteArray line = body;
    if (line.endsWith("\r\n"))
        line.chop(2);
    else if (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    FUZZ_CHECK(!line.isEmpty());
    for (char c : line)
        FUZZ_CHECK(c >= '0' && c <= '9');
    FUZZ_CHECK(line.size() > 1 || line.at(0) > '1');
    return 0;
}
