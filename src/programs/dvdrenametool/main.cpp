// dvdrenametool LIST
// LIST names the file to be replaced (line 1) and its re-encoded replacement (line 2).
// Afterwards line 1 names the replacement's data and line 2 is gone. Any refusal leaves
// both files as they were and exits non-zero.

#include "renaming.h"

#include <string>
#include <vector>

using namespace durivo::renaming;

int main(int argc, char **argv)
{
    const char *program = "dvdrenametool";
    if (argc != 2)
        return fail(program, "usage: dvdrenametool LISTFILE");

    std::vector<std::string> lines;
    std::string error;
    if (!readList(argv[1], 2, lines, error))
        return fail(program, error);
    const std::string &target = lines[0];
    const std::string &replacement = lines[1];

    if (!checkFilledFile(replacement, "replacement", error) || !checkTargetName(target, error))
        return fail(program, error);
    if (sameFile(replacement, target))
        return 0;

    std::string warning;
    if (!moveOver(replacement, target, error, warning))
        return fail(program, error);
    if (!warning.empty())
        warn(program, warning);
    return 0;
}
