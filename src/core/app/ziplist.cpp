/*
 * Reads zip archives without changing them: one function lists entry names, the other unpacks a
 * single entry into memory. Both open the archive anew through the same helper, whose handle
 * closes it on every return path, so no state is kept between calls.
 */
#include "ziplist.h"

#include <QFile>

#include <zip.h>

#include <memory>

namespace durivo {

namespace {

// Discarding closes the archive without writing anything back, which suits a handle opened
// read-only.
struct TZipCloser {
    void operator()(zip_t* zip) const { zip_discard(zip); }
};
using TZipHandle = std::unique_ptr<zip_t, TZipCloser>;

TZipHandle OpenForReading(const QString& zipPath, QString* error)
{
    // libzip reports an open failure through this code, as there is no archive object yet to ask
    // for a message.
    int code = 0;
    zip_t* zip = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &code);
    if (!zip && error) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        *error = QStringLiteral("%1: %2").arg(zipPath, QString::fromUtf8(zip_error_strerror(&ze)));
        zip_error_fini(&ze);
    }
    return TZipHandle(zip);
}

} // namespace

QStringList ZipEntryNames(const QString& zipPath, QString* error)
{
    const TZipHandle zip = OpenForReading(zipPath, error);
    if (!zip)
        return {};
    QStringList names;
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i)
        if (const char* name = zip_get_name(zip.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS))
            names << QString::fromUtf8(name);
    return names;
}

bool ZipEntryData(const QString& zipPath, const QString& entryName, QByteArray* data, QString* error)
{
    const TZipHandle zip = OpenForReading(zipPath, error);
    if (!zip)
        return false;
    const QByteArray name = entryName.toUtf8();
    zip_stat_t st;
    zip_stat_init(&st);
    zip_file_t* file = nullptr;
    if (zip_stat(zip.get(), name.constData(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)
        || !(file = zip_fopen(zip.get(), name.constData(), 0))) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(entryName, QString::fromUtf8(zip_strerror(zip.get())));
        return false;
    }
    QByteArray out(static_cast<qsizetype>(st.size), Qt::Uninitialized);
    // An entry of size 0 skips the read and counts as complete, since 0 equals 0. A short read is
    // a failure, and *data keeps its former content.
    const zip_int64_t read = st.size ? zip_fread(file, out.data(), st.size) : 0;
    const bool ok = read == static_cast<zip_int64_t>(st.size);
    if (!ok && error)
        *error = QStringLiteral("%1: %2").arg(entryName, QString::fromUtf8(zip_file_strerror(file)));
    zip_fclose(file);
    if (ok)
        *data = out;
    return ok;
}

} // namespace durivo
