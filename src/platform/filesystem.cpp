#include "filesystem.h"

#include <cerrno>

namespace twinsift {

FileSystem::NamedPlace FileSystem::ExamineNamed(const std::string& path)
{
    NamedPlace place;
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
    e.name = path.substr(path.rfind('/') + 1);
    e.attributes = Attr::Archive | (e.name.starts_with('.') ? Attr::Hidden : 0);
    e.size = status->size;
    e.modified = status->modified;
    e.created = status->modified;
    e.changed = status->changed;
    e.id = status->id;
    return place;
}

}  // namespace twinsift
