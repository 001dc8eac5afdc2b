/*
 * Reads and edits INI text as a list of lines, so whatever is not touched keeps its place and
 * wording. Lookups go from a section's header line to the key lines before the next header, and
 * the first match wins. The file class holds no parsed state: each read loads the file afresh, and
 * each write loads it, changes one pair and saves the whole text.
 */
#include "inifile.h"

#include <QFile>
#include <QSaveFile>

namespace durivo {

namespace {

bool IsHeader(const QString& trimmed)
{
    return trimmed.startsWith(u'[') && trimmed.endsWith(u']');
}

QString HeaderName(const QString& trimmed)
{
    return trimmed.mid(1, trimmed.length() - 2).trimmed();
}

// Splits at the first "=", so "a=b=c" gives the key "a" and the value "b=c". Blank lines, ";"
// comments, headers and lines with nothing before the "=" return false and leave the outputs
// alone.
bool SplitPair(const QString& line, QString* key, QString* value)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(u';') || IsHeader(t))
        return false;
    const int eq = t.indexOf(u'=');
    if (eq <= 0)
        return false;
    *key = t.left(eq).trimmed();
    *value = t.mid(eq + 1).trimmed();
    return true;
}

} // namespace

// On failure *value keeps what it held. Base 10 is fixed, so "010" is 10 and "0x10" is refused.
bool ParseIniInteger(const QString& text, int* value)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    if (ok && value)
        *value = v;
    return ok;
}

void TIniDocument::SetText(const QString& text)
{
    QString t = text;
    if (t.startsWith(QChar(0xFEFF)))
        t.remove(0, 1);
    // The pairs go first; replacing lone carriage returns before them would turn each CRLF into
    // two line breaks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    FLines = t.split(u'\n');
    // Trailing empty lines go, as Text() ends each line with its own break; otherwise the final
    // break would come back as an extra blank line.
    while (!FLines.isEmpty() && FLines.last().isEmpty())
        FLines.removeLast();
}

QString TIniDocument::Text() const
{
    QString out;
    for (const QString& l : FLines) {
        out += l;
        out += u'\n';
    }
    return out;
}

int TIniDocument::FindSection(const QString& section) const
{
    for (int i = 0; i < FLines.size(); ++i) {
        const QString t = FLines[i].trimmed();
        if (IsHeader(t) && HeaderName(t).compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Index just past the section's last line: the next header, or the line count for the last
// section.
int TIniDocument::SectionEnd(int sectionLine) const
{
    int i = sectionLine + 1;
    while (i < FLines.size() && !IsHeader(FLines[i].trimmed()))
        ++i;
    return i;
}

int TIniDocument::FindKey(int sectionLine, const QString& key) const
{
    if (sectionLine < 0)
        return -1;
    const int end = SectionEnd(sectionLine);
    QString k, v;
    for (int i = sectionLine + 1; i < end; ++i)
        if (SplitPair(FLines[i], &k, &v) && k.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool TIniDocument::HasSection(const QString& section) const
{
    return FindSection(section) >= 0;
}

bool TIniDocument::HasKey(const QString& section, const QString& key) const
{
    return FindKey(FindSection(section), key) >= 0;
}

QString TIniDocument::ReadString(const QString& section, const QString& key, const QString& def) const
{
    const int line = FindKey(FindSection(section), key);
    if (line < 0)
        return def;
    QString k, v;
    SplitPair(FLines[line], &k, &v);
    return v;
}

// An absent key reads as an empty string, which is no number, so missing and malformed values both
// end in def.
int TIniDocument::ReadInteger(const QString& section, const QString& key, int def) const
{
    int v = def;
    return ParseIniInteger(ReadString(section, key), &v) ? v : def;
}

// Goes through the integer reader: any non-zero number is true, while a word such as "true" is no
// number and gives def.
bool TIniDocument::ReadBool(const QString& section, const QString& key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

// Lists headers in file order, repeated names included, although lookups reach just the first
// section of a name.
QStringList TIniDocument::Sections() const
{
    QStringList out;
    for (const QString& l : FLines) {
        const QString t = l.trimmed();
        if (IsHeader(t))
            out << HeaderName(t);
    }
    return out;
}

QStringList TIniDocument::Keys(const QString& section) const
{
    QStringList out;
    const int s = FindSection(section);
    if (s < 0)
        return out;
    const int end = SectionEnd(s);
    QString k, v;
    for (int i = s + 1; i < end; ++i)
        if (SplitPair(FLines[i], &k, &v))
            out << k;
    return out;
}

// Replaces the key's whole line when it exists, so the caller's spelling of the key takes over;
// otherwise adds the pair to the section, or a new section at the end of the text.
void TIniDocument::WriteString(const QString& section, const QString& key, const QString& value)
{
    // Values are single-line; a line break would start a new key.
    QString clean = value;
    clean.replace(u'\r', u' ').replace(u'\n', u' ');
    const QString pair = key + u'=' + clean;
    const int s = FindSection(section);
    if (s < 0) {
        // A blank line sets the new section apart, unless the text is empty or already ends in
        // one.
        if (!FLines.isEmpty() && !FLines.last().trimmed().isEmpty())
            FLines << QString();
        FLines << u'[' + section + u']' << pair;
        return;
    }
    const int k = FindKey(s, key);
    if (k >= 0) {
        FLines[k] = pair;
        return;
    }
    // Steps back over the blank lines before the next header, so the pair joins its section. With
    // "[A]", "x=1", "", "[B]" the end is 3, moves to 2, and the pair lands right after "x=1".
    int end = SectionEnd(s);
    while (end > s + 1 && FLines[end - 1].trimmed().isEmpty())
        --end;
    FLines.insert(end, pair);
}

void TIniDocument::DeleteKey(const QString& section, const QString& key)
{
    const int k = FindKey(FindSection(section), key);
    if (k >= 0)
        FLines.removeAt(k);
}

TIniDocument TIniFile::Load() const
{
    QFile f(FFileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return TIniDocument(QString::fromUtf8(f.readAll()));
}

bool TIniFile::Save(const TIniDocument& doc)
{
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failed write
    // leaves the old file whole.
    QSaveFile f(FFileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(doc.Text().toUtf8()) < 0 || !f.commit()) {
        FLastError = QStringLiteral("Cannot write %1: %2").arg(FFileName, f.errorString());
        return false;
    }
    FLastError.clear();
    return true;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    return Load().ReadString(section, key, def);
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const
{
    return Load().ReadInteger(section, key, def);
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const
{
    return Load().ReadBool(section, key, def);
}

bool TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    TIniDocument doc = Load();
    doc.WriteString(section, key, value);
    return Save(doc);
}

bool TIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    return WriteString(section, key, QString::number(value));
}

bool TIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace durivo
