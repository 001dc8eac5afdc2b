#pragma once
// Command-line expectations compared as argument lists after the tool's rewrite rules, as a planned job
// runs them: blanks between arguments do not matter, a wrong argument does.
#include "core/engine/job.h"
#include "core/tools/commandline.h"

#include <QStringList>

namespace argmatch {

// What a job planned from a builder's text runs (program: the tool's name, which picks its rules).
inline QStringList Planned(const QString& program, const QString& text)
{
    return durivo::PlannedJob(program, text).Arguments;
}

// True when the arguments hold the words of `fragment` one after the other. A fragment that does not
// begin with a blank may begin inside an argument (its first word ends one), and one that does not
// end with a blank may end inside one (its last word begins one).
inline bool HasWords(const QStringList& arguments, const QString& fragment)
{
    const QStringList want = durivo::SplitCommandLine(fragment);
    if (want.isEmpty())
        return true;
    const bool openStart = !fragment.front().isSpace();
    const bool openEnd = !fragment.back().isSpace();
    const qsizetype n = want.size();
    for (qsizetype at = 0; at + n <= arguments.size(); ++at) {
        bool match = true;
        for (qsizetype k = 0; k < n && match; ++k) {
            const QString& a = arguments[at + k];
            const QString& w = want[k];
            if (n == 1 && openStart && openEnd)
                match = a.contains(w);
            else if (k == 0 && openStart)
                match = a.endsWith(w);
            else if (k == n - 1 && openEnd)
                match = a.startsWith(w);
            else
                match = a == w;
        }
        if (match)
            return true;
    }
    return false;
}

// The arguments for a failure message, each in brackets.
inline QString Shown(const QStringList& arguments)
{
    return QStringLiteral("[") + arguments.join(QStringLiteral("] [")) + QStringLiteral("]");
}

} // namespace argmatch
