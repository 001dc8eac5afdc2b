// The Windows-rules argument splitter, and the quoting that must survive it: any text quoted by the
// one quoting helper comes back as one argument with its characters intact.
#include "fuzztext.h"

#include "core/tools/commandline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = fuzz::Text(data, size);
    const QStringList arguments = durivo::SplitCommandLine(text);
    FUZZ_CHECK(durivo::SplitCommandLine(durivo::JoinCommandLine(arguments)) == arguments);
    QStringList rest;
    durivo::SplitProgramCommandLine(text, &rest);

    FUZZ_CHECK(durivo::SplitCommandLine(durivo::QuoteArgument(text)) == QStringList { text });
    FUZZ_CHECK(durivo::SplitCommandLine(durivo::QuotedPath(text)) == QStringList { text });
    // A builder's line: blank first (no program name), an option, the path, another option.
    const QString line = QStringLiteral(" -i ") + durivo::QuotedPath(text) + QStringLiteral(" -y");
    const QString program = durivo::SplitProgramCommandLine(line, &rest);
    FUZZ_CHECK(program.isEmpty());
    FUZZ_CHECK((rest == QStringList { QStringLiteral("-i"), text, QStringLiteral("-y") }));
    return 0;
}
