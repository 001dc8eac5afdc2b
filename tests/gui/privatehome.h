#pragma once
// Points every per-user folder of the program (home, temp, data, config) into one temporary folder.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

inline bool UsePrivateHome(const QTemporaryDir& home)
{
    if (!home.isValid())
        return false;
    for (const char* sub : {"tmp", "data", "config", "Documents"})
        if (!QDir().mkpath(home.filePath(QLatin1String(sub))))
            return false;
    qputenv("HOME", home.path().toUtf8());
    qputenv("TMPDIR", home.filePath(QStringLiteral("tmp")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    return true;
}

// The main window keeps its file list in the data folder and restores it when it starts. A test
// window that is to start with an empty list starts without the list an earlier window of the same
// run left there.
inline bool ForgetKeptFileList()
{
    const QString list = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Durivo/lists/converter.json");
    return qEnvironmentVariableIsSet("XDG_DATA_HOME") && (!QFile::exists(list) || QFile::remove(list));
}
