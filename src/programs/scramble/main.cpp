// durivo_scramble IN.ini OUT: writes one scrambled line per line of IN.
#include "core/app/branding.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: durivo_scramble IN.ini OUT\n");
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "durivo_scramble: cannot read %s\n", argv[1]);
        return 1;
    }
    QString text = QString::fromUtf8(in.readAll());
    // CRLF becomes LF before the split, so no line carries a stray carriage return into the
    // scrambling.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(u'\n');
    // Trailing empty lines go, inner ones stay: "a\n\nb\n" splits into four parts and gives three
    // output lines.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QSaveFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "durivo_scramble: cannot write %s\n", argv[2]);
        return 1;
    }
    for (const QString& line : lines)
        out.write((durivo::ScrambleLine(line) + QStringLiteral("\r\n")).toLatin1());
    // QSaveFile replaces OUT only here, so an OUT that existed before survives a failed write.
    return out.commit() ? 0 : 1;
}
