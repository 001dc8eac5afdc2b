#pragma once
#include <QString>
#include <QStringList>

namespace durivo {

// INI text held in memory. Section and key names compare without case; values are trimmed.
// Lines that are not section headers or key=value pairs (comments, blanks) are kept as they are.
class TIniDocument {
public:
    TIniDocument() = default;
    explicit TIniDocument(const QString& text) { SetText(text); }

    void SetText(const QString& text);
    QString Text() const;

    bool HasSection(const QString& section) const;
    bool HasKey(const QString& section, const QString& key) const;
    QString ReadString(const QString& section, const QString& key, const QString& def = {}) const;
    int ReadInteger(const QString& section, const QString& key, int def) const;
    bool ReadBool(const QString& section, const QString& key, bool def) const;
    QStringList Sections() const;
    QStringList Keys(const QString& section) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void DeleteKey(const QString& section, const QString& key);

private:
    // Index of the first header line of the section (case-insensitive), -1 when absent.
    int FindSection(const QString& section) const;
    // Index of the key line in the first section of that name, -1 when absent.
    int FindKey(int sectionLine, const QString& key) const;
    int SectionEnd(int sectionLine) const;

    QStringList FLines;
};

// An INI file on disk: every read sees the file as it is now, every write reaches the disk at once,
// and writes keep every other section and key in the file. A missing file reads as empty.
class TIniFile {
public:
    explicit TIniFile(QString fileName) : FFileName(std::move(fileName)) {}

    const QString& FileName() const { return FFileName; }

    QString ReadString(const QString& section, const QString& key, const QString& def = {}) const;
    int ReadInteger(const QString& section, const QString& key, int def) const;
    bool ReadBool(const QString& section, const QString& key, bool def) const;

    // False when the file cannot be written; LastError() says why.
    bool WriteString(const QString& section, const QString& key, const QString& value);
    bool WriteInteger(const QString& section, const QString& key, int value);
    bool WriteBool(const QString& section, const QString& key, bool value);
    const QString& LastError() const { return FLastError; }

    TIniDocument Load() const;
    bool Save(const TIniDocument& doc);

private:
    QString FFileName;
    QString FLastError;
};

// Decimal integer with optional sign; false when the text is no such number.
bool ParseIniInteger(const QString& text, int* value);

} // namespace durivo
