/*
 * Replaces one file by another, with the names taken from a list. readList yields the names,
 * checkFilledFile and checkTargetName test them before anything is changed, and moveOver does the
 * replacing, falling back to copyBeside when a rename cannot cross file systems. Failures come
 * back as false with a message in the caller's string. No state is kept between calls.
 */
#include "renaming.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace durivo::renaming {

namespace {

std::string describe(int err)
{
    return std::strerror(err);
}

std::string folderOf(const std::string &path)
{
    // A bare name such as "a.vob" has no parent path, so "." stands in for it; with an empty
    // string, copyBeside would build a path in the root folder.
    const std::string parent = std::filesystem::path(path).parent_path().string();
    return parent.empty() ? std::string(".") : parent;
}

bool isBlank(const std::string &line)
{
    return line.find_first_not_of(" \t") == std::string::npos;
}

int openRetry(const char *path, int flags, mode_t mode = 0)
{
    int fd;
    do {
        // A signal can interrupt open before it finishes; the call is then repeated instead of
        // being reported as a failure.
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool readAll(int fd, std::string &data)
{
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        data.append(buffer, static_cast<std::size_t>(n));
    }
}

bool writeAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        // write may take fewer bytes than offered, so pointer and size advance by what was really
        // written: 100 offered and 60 taken leaves 40 for the next round.
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Makes a rename in this folder durable; failures here cannot be undone and are ignored.
void syncFolder(const std::string &folder)
{
    // The entry changed by a rename belongs to the folder, not to the file, so the folder itself
    // is opened and flushed.
    const int fd = openRetry(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void syncFile(const std::string &path)
{
    const int fd = openRetry(path.c_str(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Copies `from` to a new hidden file in the folder of `to`; returns its name, or empty on failure.
std::string copyBeside(const std::string &from, const std::string &to, std::string &error)
{
    const int in = openRetry(from.c_str(), O_RDONLY);
    if (in < 0) {
        const int e = errno;
        error = "cannot read " + from + ": " + describe(e);
        return {};
    }
    struct stat st {};
    if (::fstat(in, &st) != 0) {
        const int e = errno;
        error = "cannot read " + from + ": " + describe(e);
        ::close(in);
        return {};
    }

    // The copy is made in the target's folder so that the later rename stays within one file
    // system and replaces the target in one step.
    std::string temp = folderOf(to) + "/.renaming-XXXXXX";
    // mkostemp fills in the X characters inside temp itself, so from here on temp holds the real
    // name.
    const int out = ::mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0) {
        const int e = errno;
        error = "cannot create a file in " + folderOf(to) + ": " + describe(e);
        ::close(in);
        return {};
    }

    bool ok = true;
    int failure = 0;
    std::vector<char> buffer(1024 * 1024);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            failure = errno;
            error = "cannot read " + from + ": " + describe(failure);
            break;
        }
        if (n == 0)
            break;
        if (!writeAll(out, buffer.data(), static_cast<std::size_t>(n))) {
            ok = false;
            // A write that returns zero need not set errno; if it is 0, ENOSPC supplies the
            // message.
            failure = errno ? errno : ENOSPC;
            error = "cannot write " + temp + ": " + describe(failure);
            break;
        }
    }
    if (ok)
        ::fchmod(out, st.st_mode & 07777);
    if (ok && ::fsync(out) != 0) {
        ok = false;
        const int e = errno;
        error = "cannot write " + temp + ": " + describe(e);
    }
    // close can still report a write error, so it counts as a failure too, but it does not
    // overwrite the message of an earlier one.
    if (::close(out) != 0 && ok) {
        ok = false;
        const int e = errno;
        error = "cannot write " + temp + ": " + describe(e);
    }
    ::close(in);
    if (!ok) {
        ::unlink(temp.c_str());
        return {};
    }
    return temp;
}

} // namespace

bool readList(const std::string &listPath, std::size_t count, std::vector<std::string> &lines,
              std::string &error)
{
    lines.clear();
    const int fd = openRetry(listPath.c_str(), O_RDONLY);
    if (fd < 0) {
        const int e = errno;
        error = "cannot read list file " + listPath + ": " + describe(e);
        return false;
    }
    std::string text;
    const bool read = readAll(fd, text);
    // Saved at once because close may change errno.
    const int readError = errno;
    ::close(fd);
    if (!read) {
        error = "cannot read list file " + listPath + ": " + describe(readError);
        return false;
    }

    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    // Lists end their lines in CR LF; a name may hold a bare LF, which then stays in the name.
    // A list without any CR LF is read by LF.
    const std::string separator = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    std::size_t start = 0;
    // When start equals the size, one last empty line is still added: "a\nb\n" gives a, b and an
    // empty line, which the trimming below removes.
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + separator.size();
    }
    while (!lines.empty() && isBlank(lines.back()))
        lines.pop_back();

    if (lines.size() != count) {
        error = "list file " + listPath + ": expected " + std::to_string(count)
                + " lines, found " + std::to_string(lines.size());
        return false;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // A blank line between names is refused, not skipped. A zero byte would cut the name short
        // once it is passed on as a C string.
        if (isBlank(lines[i]) || lines[i].find('\0') != std::string::npos) {
            error = "list file " + listPath + ": line " + std::to_string(i + 1)
                    + " is not a file name";
            return false;
        }
    }
    return true;
}

bool checkFilledFile(const std::string &path, const char *role, std::string &error)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const int err = errno;
        if (err == ENOENT)
            error = std::string(role) + " is missing: " + path;
        else
            error = std::string(role) + " cannot be read: " + path + " (" + describe(err) + ")";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = std::string(role) + " is not a regular file: " + path;
        return false;
    }
    if (st.st_size <= 0) {
        error = std::string(role) + " is empty: " + path;
        return false;
    }
    return true;
}

bool checkTargetName(const std::string &path, std::string &error)
{
    struct stat st {};
    const std::string folder = folderOf(path);
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "target folder does not exist: " + folder;
        return false;
    }
    // lstat looks at the name itself, so a symbolic link to a folder is accepted, as is a name
    // that does not exist yet.
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        error = "target is a folder: " + path;
        return false;
    }
    return true;
}

bool sameFile(const std::string &a, const std::string &b)
{
    struct stat sa {}, sb {};
    if (::lstat(a.c_str(), &sa) != 0 || ::lstat(b.c_str(), &sb) != 0)
        return false;
    // Inode numbers are unique only within one device, so both values must match. A missing name
    // has already returned false, so a new target counts as a different file.
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool moveOver(const std::string &from, const std::string &to, std::string &error,
              std::string &warning)
{
    warning.clear();
    // The data must be on disk before a name points at it.
    syncFile(from);
    if (::rename(from.c_str(), to.c_str()) == 0) {
        syncFolder(folderOf(to));
        if (folderOf(from) != folderOf(to))
            syncFolder(folderOf(from));
        return true;
    }
    // EXDEV means the names lie on different file systems and the data must be copied; any other
    // error is final.
    if (errno != EXDEV) {
        const int e = errno;
        error = "cannot move " + from + " to " + to + ": " + describe(e);
        return false;
    }

    const std::string temp = copyBeside(from, to, error);
    if (temp.empty())
        return false;
    if (::rename(temp.c_str(), to.c_str()) != 0) {
        const int e = errno;
        error = "cannot replace " + to + ": " + describe(e);
        ::unlink(temp.c_str());
        return false;
    }
    // The new name is flushed before the source is removed, so that a crash between the two steps
    // leaves two copies rather than none.
    syncFolder(folderOf(to));
    // The target already holds the data here, so a source that stays behind is a warning and the
    // move still counts as done.
    if (::unlink(from.c_str()) != 0) {
        const int e = errno;
        warning = "cannot remove " + from + " after copying it: " + describe(e);
    }
    return true;
}

bool removeUnlessSame(const std::string &path, const std::string &keep, std::string &warning)
{
    struct stat st {};
    // Any lstat failure counts as nothing to remove. The sameFile test keeps the data of keep from
    // being deleted through another spelling of its path.
    if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode) || sameFile(path, keep))
        return true;
    if (::unlink(path.c_str()) != 0) {
        const int e = errno;
        warning = "cannot remove " + path + ": " + describe(e);
        return false;
    }
    return true;
}

int fail(const char *program, const std::string &message)
{
    warn(program, message);
    return EXIT_FAILURE;
}

void warn(const char *program, const std::string &message)
{
    std::fprintf(stderr, "%s: %s\n", program, message.c_str());
}

} // namespace durivo::renaming
