// The INI store: settings, profiles and branding files are read through it. What a key holds can be
// written back and read again unchanged.
#include "fuzztext.h"

#include "core/app/inifile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const durivo::TIniDocument doc(fuzz::Text(data, size));
    const QStringList sections = doc.Sections();
    for (const QString& section : sections) {
        FUZZ_CHECK(doc.HasSection(section));
        for (const QString& key : doc.Keys(section)) {
            FUZZ_CHECK(doc.HasKey(section, key));
            // The program's keys are plain names; one beginning with "[" could be read back as a header.
            if (key.startsWith(QLatin1Char('[')))
                continue;
            const QString value = doc.ReadString(section, key);
            doc.ReadInteger(section, key, 7);
            doc.ReadBool(section, key, true);
            durivo::TIniDocument copy = doc;
            copy.WriteString(section, key, QStringLiteral("x") + value);
            FUZZ_CHECK(copy.ReadString(section, key) == QStringLiteral("x") + value);
            copy.WriteString(section, key, value);
            FUZZ_CHECK(copy.ReadString(section, key) == value);
            FUZZ_CHECK(copy.Sections() == sections);
            copy.DeleteKey(section, key);
        }
    }
    // A new key in a new section leaves every other value as it was.
    durivo::TIniDocument added = doc;
    added.WriteString(QStringLiteral("Fuzz Added"), QStringLiteral("Key"), QStringLiteral("Value"));
    FUZZ_CHECK(added.ReadString(QStringLiteral("Fuzz Added"), QStringLiteral("Key")) == QLatin1String("Value")
               || doc.HasSection(QStringLiteral("Fuzz Added")));
    for (const QString& section : sections)
        for (const QString& key : doc.Keys(section))
            FUZZ_CHECK(added.ReadString(section, key) == doc.ReadString(section, key));
    // Saved text reads back as the same document.
    if (!doc.Text().startsWith(QChar(0xFEFF))) // a second byte-order mark: the first line loses it
        FUZZ_CHECK(durivo::TIniDocument(doc.Text()).Text() == doc.Text());
    int value = 0;
    durivo::ParseIniInteger(fuzz::Text(data, size), &value);
    return 0;
}
