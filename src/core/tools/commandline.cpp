/*
 * Converts between argument lists and command text, for Windows-style lines and for POSIX shells.
 * SplitCommandLine and the quoting functions are a pair: what JoinCommandLine or QuotedPath
 * writes, it reads back unchanged, so a change to one side's backslash rules needs the same change
 * on the other. The shell functions follow separate rules, and their text is not meant for
 * SplitCommandLine. The functions share no state.
 */
#include "commandline.h"

namespace durivo {

namespace {

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

} // namespace

QStringList SplitCommandLine(const QString& text)
{
    QStringList result;
    const qsizetype n = text.size();
    qsizetype i = 0;
    for (;;) {
        while (i < n && IsBlank(text[i]))
            ++i;
        if (i >= n)
            break;

        QString arg;
        bool inQuotes = false;
        while (i < n) {
            // Backslashes are counted first, because their meaning depends on whether a quote
            // follows the run.
            qsizetype backslashes = 0;
            while (i < n && text[i] == u'\\') {
                ++backslashes;
                ++i;
            }
            if (i < n && text[i] == u'"') {
                // Each pair yields one backslash, and an odd one left over makes the quote
                // literal: three backslashes and a quote give one backslash and a quote.
                arg.append(QString(backslashes / 2, u'\\'));
                if (backslashes % 2 == 1) {
                    arg.append(u'"');
                } else if (inQuotes && i + 1 < n && text[i + 1] == u'"') {
                    arg.append(u'"');
                    ++i;
                } else {
                    inQuotes = !inQuotes;
                }
                ++i;
                continue;
            }
            arg.append(QString(backslashes, u'\\'));
            if (i >= n || (!inQuotes && IsBlank(text[i])))
                break;
            arg.append(text[i]);
            ++i;
        }
        // Appended even when empty, so "" counts as an argument. An unclosed quote runs to the end
        // of the text.
        result.append(arg);
    }
    return result;
}

QString SplitProgramCommandLine(const QString& text, QStringList* arguments)
{
    QString program;
    bool inQuotes = false;
    qsizetype i = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"')
            inQuotes = !inQuotes;
        else if (!inQuotes && IsBlank(c))
            break;
        else
            program.append(c);
    }
    // The rest begins at the separating blank, which SplitCommandLine skips. Callers that want
    // only the name may pass null.
    if (arguments)
        *arguments = SplitCommandLine(text.mid(i));
    return program;
}

QString QuoteArgument(const QString& argument)
{
    // An empty argument needs quotes, or it would vanish between the blanks.
    bool needsQuotes = argument.isEmpty();
    for (QChar c : argument) {
        if (IsBlank(c) || c == u'"' || c == u'\n' || c == u'\r') {
            needsQuotes = true;
            break;
        }
    }
    // Without quotes, backslashes are literal as long as no quote follows them.
    if (!needsQuotes)
        return argument;
    return u'"' + EscapeInQuotes(argument) + u'"';
}

QString EscapeInQuotes(const QString& argument)
{
    QString out;
    qsizetype backslashes = 0;
    for (QChar c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled and one more escapes the quote, so one backslash
        // and a quote become three and a quote. Before other characters they stay as they are.
        if (c == u'"')
            out.append(QString(backslashes * 2 + 1, u'\\'));
        else
            out.append(QString(backslashes, u'\\'));
        backslashes = 0;
        out.append(c);
    }
    out.append(QString(backslashes * 2, u'\\'));
    return out;
}

QString QuotedPath(const QString& path)
{
    return u'"' + EscapeInQuotes(path) + u'"';
}

QString JoinCommandLine(const QStringList& arguments)
{
    QStringList parts;
    parts.reserve(arguments.size());
    for (const QString& a : arguments)
        parts.append(QuoteArgument(a));
    return parts.join(u' ');
}

QString ShellQuoteArgument(const QString& argument)
{
    // An empty argument must be written as '' to survive in the shell.
    bool safe = !argument.isEmpty();
    for (QChar c : argument) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
            || u == u'_' || u == u'-' || u == u'.' || u == u'/' || u == u',' || u == u':' || u == u'+'
            || u == u'@' || u == u'%';
        if (!ok) {
            safe = false;
            break;
        }
    }
    if (safe)
        return argument;
    QString out(u'\'');
    for (QChar c : argument) {
        // Nothing can be escaped inside single quotes, so the run is closed, an escaped quote
        // added and a new run opened: it's becomes 'it'\''s'.
        if (c == u'\'')
            out.append(QStringLiteral("'\\''"));
        else
            out.append(c);
    }
    out.append(u'\'');
    return out;
}

QString ShellQuote(const QStringList& arguments)
{
    QStringList parts;
    parts.reserve(arguments.size());
    for (const QString& a : arguments)
        parts.append(ShellQuoteArgument(a));
    return parts.join(u' ');
}

} // namespace durivo
