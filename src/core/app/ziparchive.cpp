// Apart from the clean-up helpers: only what writes an archive needs the zip library.
#include "cleanup.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <zip.h>

namespace durivo {

bool WriteZipArchive(const QString& zipPath, const QList<QPair<QString, QString>>& entries, QString* error)
{
    // The archive is made under a free name beside zipPath and renamed over it only once complete,
    // so a failure leaves the old archive as it was.
    QTemporaryFile partial(zipPath + QStringLiteral(".XXXXXX"));
    if (!partial.open()) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(zipPath, partial.errorString());
        return false;
    }
    partial.close();
    const QByteArray path = QFile::encodeName(partial.fileName());
    int code = 0;
    zip_t* zip = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        if (error)
            *error = QString::fromUtf8(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        return false;
    }
    const auto fail = [&](const QString& why) {
        zip_discard(zip);
        if (error)
            *error = why;
        return false;
    };
    for (const auto& [name, file] : entries) {
        const QByteArray filePath = QFile::encodeName(file);
        zip_source_t* src = zip_source_file(zip, filePath.constData(), 0, -1);
        if (!src)
            return fail(QStringLiteral("%1: %2").arg(file, QString::fromUtf8(zip_strerror(zip))));
        const zip_int64_t idx = zip_file_add(zip, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (idx < 0) {
            zip_source_free(src);
            return fail(QStringLiteral("%1: %2").arg(name, QString::fromUtf8(zip_strerror(zip))));
        }
        zip_set_file_compression(zip, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, 0);
    }
    if (zip_close(zip) != 0) {
        const QString why = QString::fromUtf8(zip_strerror(zip));
        return fail(why);
    }
    // An archive without entries is no file at all.
    if (!QFileInfo::exists(partial.fileName())) {
        if (error)
            *error = QStringLiteral("Cannot write %1: the archive is empty").arg(zipPath);
        return false;
    }
    if (::rename(path.constData(), QFile::encodeName(zipPath).constData()) != 0) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(zipPath, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    partial.setAutoRemove(false);
    return true;
}

} // namespace durivo
