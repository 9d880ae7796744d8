/*
 * Supplies the portable fallbacks of the file-system interface, built on its virtual calls. A path
 * is classified by asking for a folder first, then for a file's status. Batches open files as they
 * are queued and read them in Run, keeping queue and outcomes index for index.
 */
#include "filesystem.h"

#include <cerrno>

namespace twinsift {

FileSystem::NamedPlace FileSystem::ExamineNamed(const std::string& path)
{
    NamedPlace place;
    // Must come first: FolderExists follows links while StatFile does not, so a link to a folder
    // counts as Folder.
    if (FolderExists(path)) {
        place.kind = NamedPlace::Kind::Folder;
        return place;
    }
    const std::optional<Status> status = StatFile(path);
    if (!status) {
        place.error = ENOENT;
        return place;
    }
    if (!status->isRegularFile) {
        place.kind = NamedPlace::Kind::Other;
        return place;
    }
    place.kind = NamedPlace::Kind::File;
    place.filePath = path;
    DirEntry& e = place.entry;
    // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
    e.name = path.substr(path.rfind('/') + 1);
    e.attributes = Attr::Archive | (e.name.starts_with('.') ? Attr::Hidden : 0);
    e.size = status->size;
    e.modified = status->modified;
    // Status carries no birth time, so the last write stands in.
    e.created = status->modified;
    e.changed = status->changed;
    e.id = status->id;
    return place;
}

BatchReader::Outcome BatchReader::ReadOne(FileReader& reader, std::span<Part> parts)
{
    Outcome outcome;
    outcome.opened = true;
    outcome.sizeWhenOpened = reader.SizeWhenOpened();
    for (Part& part : parts) {
        std::size_t done = 0;
        part.got = 0;
        while (done < part.into.size()) {
            const std::ptrdiff_t n = reader.ReadAtIfCached(part.into.subspan(done), part.offset + done);
            if (n < 0) {
                // Replaces the count so far: 4096 bytes followed by kNotCached give -2, not 4096.
                part.got = n;
                break;
            }
            if (n == 0)
                break;  // the end of the file
            done += static_cast<std::size_t>(n);
            part.got = static_cast<std::ptrdiff_t>(done);
        }
    }
    outcome.stateAfter = reader.StateNow();
    return outcome;
}

void OneByOneBatchReader::Add(const FolderHandle* folder, const std::string& folderPath, const char* name,
                              std::span<Part> parts)
{
    // The last Run's outcomes hold until this first Add of a new batch.
    if (m_queued.empty())
        m_outcomes.clear();
    Queued& queued = m_queued.emplace_back(Queued{m_fs.OpenFileIn(folder, folderPath, name), parts});
    Outcome& outcome = m_outcomes.emplace_back();
    if (!queued.reader) {
        outcome.ranShort = m_fs.LastOpenRanShort();
        outcome.error = m_fs.LastOpenError();
    }
}

std::span<const BatchReader::Outcome> OneByOneBatchReader::Run()
{
    // A Run with nothing queued must not return the previous batch again.
    if (m_queued.empty())
        m_outcomes.clear();
    for (std::size_t i = 0; i < m_queued.size(); ++i) {
        if (m_queued[i].reader)
            m_outcomes[i] = ReadOne(*m_queued[i].reader, m_queued[i].parts);
    }
    m_queued.clear();  // closes the files
    return m_outcomes;
}

std::unique_ptr<BatchReader> FileSystem::NewBatchReader()
{
    return std::make_unique<OneByOneBatchReader>(*this);
}

}  // namespace twinsift
