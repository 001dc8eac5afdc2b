// renametool LIST
// LIST names the separate audio file (line 1), the final name (line 2) and the muxed file
// (line 3). Afterwards the muxed file carries the final name and the audio file is gone.
// Any refusal leaves every file as it was and exits non-zero; the audio file is removed
// only once the muxed file is in place.

#include "renaming.h"

#include <string>
#include <vector>

using namespace durivo::renaming;

int main(int argc, char **argv)
{
    const char *program = "renametool";
    if (argc != 2)
        return fail(program, "usage: renametool LISTFILE");

    std::vector<std::string> lines;
    std::string error;
    if (!readList(argv[1], 3, lines, error))
        return fail(program, error);
    const std::string &audio = lines[0];
    const std::string &finalName = lines[1];
    const std::string &muxed = lines[2];

    if (!checkFilledFile(muxed, "muxed file", error) || !checkTargetName(finalName, error))
        return fail(program, error);

    std::string warning;
    if (!sameFile(muxed, finalName) && !moveOver(muxed, finalName, error, warning))
        return fail(program, error);
    if (!warning.empty())
        warn(program, warning);

    // The audio name may be the final name itself (then it now holds the muxed data).
    if (!removeUnlessSame(audio, finalName, warning))
        warn(program, warning);
    return 0;
}
