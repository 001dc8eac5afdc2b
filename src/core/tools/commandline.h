#pragma once
#include <QString>
#include <QStringList>

namespace durivo {

// Argument text -> argv by the Windows C runtime rules (msvcrt 2008 and later):
// - blanks and tabs outside quotes separate arguments; every other character is ordinary;
// - a double quote starts or ends a quoted run and is not copied; a quoted empty "" is an empty argument;
// - 2n backslashes before a quote give n backslashes and the quote toggles the run,
//   2n+1 backslashes before a quote give n backslashes and a literal quote;
// - backslashes not followed by a quote are literal;
// - inside a quoted run "" gives one literal quote and the run goes on (the 2008+ rule; older runtimes ended it).
QStringList SplitCommandLine(const QString& text);

// A whole command line: the first token is the program name, read by the runtime's program-name rules
// (it ends at the first blank or tab outside quotes, quotes toggle and are dropped, backslashes are literal),
// so a text that begins with a blank has an empty program name. Returns the name and the remaining arguments.
QString SplitProgramCommandLine(const QString& text, QStringList* arguments);

// One argument written so that SplitCommandLine gives it back intact.
QString QuoteArgument(const QString& argument);
// The inside of a quoted run: "\"" + EscapeInQuotes(a) + "\"" splits back to a. Builders put paths in with it.
QString EscapeInQuotes(const QString& argument);
// A path for a builder's line: always in quotes, escaped inside them.
QString QuotedPath(const QString& path);
// Arguments joined with blanks, each written by QuoteArgument.
QString JoinCommandLine(const QStringList& arguments);

// One argument for a POSIX shell: bare when it holds only safe characters, otherwise in single quotes.
QString ShellQuoteArgument(const QString& argument);
// Arguments for a POSIX shell, joined with blanks.
QString ShellQuote(const QStringList& arguments);

} // namespace durivo
