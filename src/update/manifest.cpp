/*
 * Turns the text of an update manifest into a Manifest, says whether that manifest may be
 * installed, and writes such a text for a release. Reading takes two steps: ParseIni splits the
 * text into sections and entries, then ParseManifest pairs each URL with its proof by key. Reading
 * reports no errors; a proof it cannot make out is left unset, and ReleaseProblem turns that into
 * a refusal. A parsed manifest therefore has to pass ReleaseProblem before its files are used.
 */
#include "manifest.h"

#include "releasenames.h"

#include <QList>
#include <QSet>

namespace twinsift::update {
namespace {

struct IniEntry {
    QString key;
    QString value;
};

struct IniSection {
    QString name;
    std::vector<IniEntry> entries;
};

// The first section of each name wins, as with the Windows profile functions the format comes from.
std::vector<IniSection> ParseIni(const QByteArray& bytes)
{
    QByteArray text = bytes;
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    std::vector<IniSection> sections;
    QSet<QString> seen;
    // Points into `sections`, where a push_back may move the elements, so it is set anew right
    // after each one. While it is null, entries are dropped: before the first header and under a
    // repeated one.
    IniSection* current = nullptr;
    for (const QByteArray& rawLine : text.split('\n')) {
        // Trimming also takes off the carriage return that a CRLF line end leaves after the split.
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            if (seen.contains(name.toLower())) {
                current = nullptr;
                continue;
            }
            seen.insert(name.toLower());
            sections.push_back({name, {}});
            current = &sections.back();
            continue;
        }
        // Only the first '=' splits, so a value keeps its own: "File1=u?a=b" gives the key "File1"
        // and the value "u?a=b".
        const qsizetype equals = line.indexOf(u'=');
        if (current == nullptr || equals < 0)
            continue;
        current->entries.push_back({line.left(equals).trimmed(), line.mid(equals + 1).trimmed()});
    }
    return sections;
}

// The result points into `sections` and is valid only while that vector lives unchanged.
const IniSection* FindSection(const std::vector<IniSection>& sections, QStringView name)
{
    for (const IniSection& section : sections) {
        if (section.name.compare(name, Qt::CaseInsensitive) == 0)
            return &section;
    }
    return nullptr;
}

// A null section counts as empty, so the result of FindSection can be passed straight in. Among
// entries with the same key, the first is found.
const IniEntry* FindEntry(const IniSection* section, QStringView key)
{
    if (section == nullptr)
        return nullptr;
    for (const IniEntry& entry : section->entries) {
        if (entry.key.compare(key, Qt::CaseInsensitive) == 0)
            return &entry;
    }
    return nullptr;
}

std::optional<FileProof> ParseProof(const QString& value)
{
    const QStringList parts = value.split(u' ', Qt::SkipEmptyParts);
    if (parts.size() != 3)
        return std::nullopt;
    bool sizeOk = false;
    const qint64 size = parts[0].toLongLong(&sizeOk);
    const QByteArray digest = QByteArray::fromHex(parts[1].toLatin1());
    // fromHex skips characters that are not hex digits, so the text's length is checked as well:
    // 64 digits with a dash among them decode to 32 bytes, but are 65 characters long.
    if (!sizeOk || size < 0 || parts[1].size() != 64 || digest.size() != 32)
        return std::nullopt;
    if (parts[2] != u"755" && parts[2] != u"644")
        return std::nullopt;
    return FileProof{size, digest, parts[2] == u"755"};
}

}  // namespace

Manifest ParseManifest(const QByteArray& text, const QString& baseUrl)
{
    const std::vector<IniSection> sections = ParseIni(text);
    Manifest manifest;
    if (const IniEntry* ver = FindEntry(FindSection(sections, u"Version"), u"Ver"))
        manifest.version = ver->value.toUtf8();
    const IniSection* proofs = FindSection(sections, u"Files");
    if (const IniSection* http = FindSection(sections, u"HTTP")) {
        // The HTTP entries alone decide which files there are and in what order; a proof whose key
        // has no HTTP entry is ignored.
        for (const IniEntry& entry : http->entries) {
            ManifestEntry file{entry.key, entry.value, LocalNameFromUrl(entry.value, baseUrl), std::nullopt};
            if (const IniEntry* proof = FindEntry(proofs, entry.key))
                file.proof = ParseProof(proof->value);
            manifest.files.push_back(std::move(file));
        }
    }
    return manifest;
}

QString ReleaseProblem(const Manifest& manifest)
{
    // Installing nothing would still record the version, and the real release of that version
    // would never be offered.
    if (manifest.files.empty())
        return QStringLiteral("The update lists no files.");
    QSet<QString> keys;
    QSet<QString> paths;  // names and backup names together: none may stand for two things
    for (const ManifestEntry& file : manifest.files) {
        if (!IsSafeRelativeName(file.name))
            return QStringLiteral("The file name \"%1\" lies outside the program folder.").arg(file.name);
        // Hidden names are the updater's own (its journal, its lock, its downloads) and never a
        // release's: the publisher refuses them too.
        if (file.name.startsWith(u'.') || file.name.contains(QStringLiteral("/.")))
            return QStringLiteral("The file name \"%1\" is hidden.").arg(file.name);
        if (!file.proof)
            return QStringLiteral("The file \"%1\" has no size and checksum.").arg(file.name);
        // Compared without regard to case because FindEntry matches that way: "File1" and "file1"
        // would both be given the first one's proof.
        if (keys.contains(file.key.toLower()))
            return QStringLiteral("The entry \"%1\" is listed twice.").arg(file.key);
        keys.insert(file.key.toLower());
        const QString backup = BackupName(file.name);
        // Both names are looked up before either is added, so a clash is found whichever of the
        // two files is listed first.
        if (paths.contains(file.name) || paths.contains(backup) || file.name == backup)
            return QStringLiteral("The file \"%1\" clashes with another file of the update.").arg(file.name);
        paths.insert(file.name);
        paths.insert(backup);
    }
    return {};
}

QByteArray WriteManifest(const QByteArray& version, const QString& baseUrl, const std::vector<ReleaseFile>& files)
{
    QByteArray text = "[Version]\r\nVer=" + version + "\r\n[HTTP]\r\n";
    // Both loops number from the same index, which ties a proof to its URL: files[0] is "File1" in
    // both sections.
    for (std::size_t i = 0; i < files.size(); ++i)
        text += "File" + QByteArray::number(static_cast<qulonglong>(i + 1)) + '=' + (baseUrl + files[i].name).toUtf8() + "\r\n";
    text += "[Files]\r\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
        const FileProof& proof = files[i].proof;
        // ParseProof reads this back, so the digest must be 32 raw bytes; another length would be
        // read as no proof.
        text += "File" + QByteArray::number(static_cast<qulonglong>(i + 1)) + '=' + QByteArray::number(proof.size) + ' '
                + proof.sha256.toHex() + ' ' + (proof.executable ? "755" : "644") + "\r\n";
    }
    return text;
}

}  // namespace twinsift::update
