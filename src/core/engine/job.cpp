/*
 * Splits a command text into the program, arguments and priority a job is run with, finds that
 * program on disk, and turns the job back into a shell line.
 */
#include "job.h"

#include "core/tools/commandline.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace durivo {

void SetCommand(TJob* job, const QString& program, const QString& commandText)
{
    QStringList arguments;
    const QString first = SplitProgramCommandLine(commandText, &arguments);
    // A program passed in wins over the first word of the text. The tool kind follows from that
    // choice and decides how the arguments are adapted, so this order must stay.
    job->ProcessPath = program.isEmpty() ? first : program;
    job->Tool = ToolKindOf(job->ProcessPath);
    const TAdaptedArguments adapted = AdaptArguments(job->Tool, arguments);
    job->Arguments = adapted.Arguments;
    job->IdlePriority = adapted.IdlePriority;
    job->CommandText = commandText;
}

TJob PlannedJob(const QString& program, const QString& commandText)
{
    TJob job;
    SetCommand(&job, program, commandText);
    return job;
}

QString ResolvedProgram(const TJob& job)
{
    const QString& program = job.ProcessPath;
    // A bare name such as "ffmpeg" is searched for in PATH and comes back empty when not found; a
    // name with a slash is used as it stands.
    if (!program.isEmpty() && !program.contains(QLatin1Char('/')))
        return QStandardPaths::findExecutable(program);
    return program;
}

bool ProgramExists(const TJob& job)
{
    const QString program = ResolvedProgram(job);
    return !program.isEmpty() && QFileInfo(program).isFile();
}

int RenameArgument(TJob* job, const QString& from, const QString& to)
{
    int changed = 0;
    for (QString& argument : job->Arguments)
        if (argument == from) {
            argument = to;
            ++changed;
        }
    if (changed > 0) {
        const QString quoted = QuotedPath(from);
        const qsizetype at = job->CommandText.lastIndexOf(quoted);
        if (at >= 0)
            job->CommandText.replace(at, quoted.size(), QuotedPath(to));
    }
    return changed;
}

QString JobShellCommand(const TJob& job)
{
    const QString command = ShellQuote(QStringList{job.ProcessPath} + job.Arguments);
    return job.IdlePriority ? QStringLiteral("nice -n 19 ") + command : command;
}

} // namespace durivo
