#pragma once

// File handling shared by renametool and dvdrenametool. Paths are byte strings exactly as
// they stand in the list file (UTF-8), handed to the system unchanged.

#include <cstddef>
#include <string>
#include <vector>

namespace durivo::renaming {

// Reads a list file: UTF-8 with or without a byte-order mark, CRLF or LF line ends,
// blank lines at the end ignored. Succeeds only with exactly `count` lines, none empty.
bool readList(const std::string &listPath, std::size_t count, std::vector<std::string> &lines,
              std::string &error);

// The file exists, is a regular file (symbolic links followed) and holds at least one byte.
// `role` names the file in the message ("muxed file", "replacement").
bool checkFilledFile(const std::string &path, const char *role, std::string &error);

// A file can be put under this name: its folder exists and the name is not a folder.
bool checkTargetName(const std::string &path, std::string &error);

// Both names are entries of one and the same file (same device and inode, links not followed).
bool sameFile(const std::string &a, const std::string &b);

// Puts `from` in place of `to` in one atomic step (rename). Across file systems the data is
// copied to a hidden file beside `to`, flushed, renamed over `to`, and only then `from` is
// removed. On failure both names are as they were. When the move succeeded but `from`
// could not be removed afterwards, `warning` says so.
bool moveOver(const std::string &from, const std::string &to, std::string &error,
              std::string &warning);

// Removes `path` unless it is missing, a folder, or the same file as `keep`.
// Returns false (and sets `warning`) only when an existing file could not be removed.
bool removeUnlessSame(const std::string &path, const std::string &keep, std::string &warning);

// Prints "program: message" as one line on standard error; returns the failure exit code.
int fail(const char *program, const std::string &message);
void warn(const char *program, const std::string &message);

} // namespace durivo::renaming
