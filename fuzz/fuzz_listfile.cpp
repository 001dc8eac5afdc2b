// A list file named on the command line: paths one a line, relative ones from the list's folder.
#include "fuzztext.h"

#include "core/media/sourcefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Writes the fuzz input to disk as a list file and checks that each path ReadListFile returns is
// absolute and names an existing file. The folder is made once per process and holds a few files
// for input lines to hit, while list.txt is overwritten on every call.
QTemporaryDir* Folder()
{
    static QTemporaryDir* folder = [] {
        auto* dir = new QTemporaryDir;
        QDir(dir->path()).mkpath(QStringLiteral("sub"));
        for (const char* name : { "a.mp4", "b c.mkv", " lead.avi", "sub/d.mp3", "é.ogg" }) {
            QFile f(dir->filePath(QString::fromUtf8(name)));
            f.open(QIODevice::WriteOnly);
        }
        return dir;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString listFile = Folder()->filePath(QStringLiteral("list.txt"));
    {
        QFile f(listFile);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    QString error;
    for (const QString& path : durivo::ReadListFile(listFile, &error)) {
        FUZZ_CHECK(QFileInfo(path).isFile());
        FUZZ_CHECK(QFileInfo(path).isAbsolute());
    }
    FUZZ_CHECK(error.isEmpty());
    return 0;
}
