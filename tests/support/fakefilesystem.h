#pragma once

// A file system held in memory for tests: listings in exactly the order and with exactly the
// attribute words that a test gives, contents, unreadable files, and a record of what the code
// under test opened and read.

#include "filesystem.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace twinsift::testing {

class FakeFileSystem final : public FileSystem {
public:
    struct Node {
        std::string name;
        std::uint32_t attributes = 0;
        std::string content;
        std::uint64_t size = 0;  // the listed size; equals content.size() unless a test says otherwise
        FileTime modified{1'600'000'000, 0};
        FileTime created{1'500'000'000, 0};
        FileTime changed{1'600'000'000, 0};
        FileId id;
        bool unreadable = false;            // OpenFile fails
        std::int64_t failReadAfter = -1;    // a read error once this many bytes were read
        std::uint64_t cachedBytes = UINT64_MAX;  // bytes "in memory": reads past them would wait
        std::vector<std::shared_ptr<Node>> children;
        bool isFolder = false;
        std::uint32_t links = 1;
    };

    FakeFileSystem() { m_root->isFolder = true; m_root->id = NextId(); }

    // Adds a folder (and any missing parent folder, with word 16) at the end of its parent's listing.
    Node& Folder(const std::string& path, std::uint32_t attributes = Attr::Directory)
    {
        Node& n = Add(path);
        n.isFolder = true;
        n.attributes = attributes;
        return n;
    }

    Node& File(const std::string& path, std::string content, std::uint32_t attributes = Attr::Archive)
    {
        Node& n = Add(path);
        n.size = content.size();
        n.content = std::move(content);
        n.attributes = attributes;
        return n;
    }

    // Another name for an existing file: same identity, same content.
    Node& HardLink(const std::string& path, const std::string& existing)
    {
        const auto target = Find(existing);
        Node& n = Add(path);
        const std::string name = n.name;
        n = *target;
        n.name = name;
        n.links = ++target->links;
        return n;
    }

    Node& At(const std::string& path) { return *Find(path); }

    // "." and ".." (word 16) head every listing when set, as some systems list them.
    bool listDotEntries = false;
    std::string systemFolder = "/usr";
    // Called before every block read, with the file's path: lets a test stop a scan mid-file, or
    // change the file between two reads (through Rewrite, as a writer would).
    std::function<void(const std::string&)> onRead;
    // The same, with where the read starts and how much it asks for.
    std::function<void(const std::string&, std::uint64_t offset, std::size_t length)> onReadAt;

    // What a writer does to a file: new content, and a change time moved on, as the system moves
    // it with every write (the last-write time too, unless the writer puts it back). Safe while
    // the file is being read on other threads.
    void Rewrite(const std::string& path, std::string content, bool keepModified = false)
    {
        auto node = Find(path);
        std::lock_guard lock(m_mutex);
        node->content = std::move(content);
        node->changed.nanoseconds += 1;
        if (!keepModified)
            node->modified.nanoseconds += 1;
    }

    // Reads under way, on whatever thread: a read the code under test gave up waiting for may end
    // after the scan did, and the file system must outlive it.
    std::atomic<int> readsUnderWay{0};

    // What the code under test did (files may be read on several threads at once).
    std::vector<std::string> openedFolders;
    std::map<std::string, int> fileOpens;
    std::map<std::string, std::uint64_t> bytesRead;

    OpenedFolder OpenDirectory(const Directory* parent, std::string_view name, const std::string& path) override
    {
        if (parent && path != static_cast<const FakeDirectory*>(parent)->path + std::string(name) + "/")
            throw std::logic_error("a child folder's path must be its parent's path and its name: " + path);
        openedFolders.push_back(path);
        auto node = FindOrNull(path);
        if (!node || !node->isFolder || node->unreadable)
            return {nullptr, false, node ? EACCES : ENOENT};
        auto dir = std::make_unique<FakeDirectory>();
        dir->path = path;
        if (listDotEntries) {
            for (const char* dot : {".", ".."}) {
                DirEntry e;
                e.name = dot;
                e.attributes = Attr::Directory;
                e.id = FileId{99, dot[1] ? 2u : 1u};
                dir->entries.push_back(e);
            }
        }
        for (const auto& child : node->children) {
            DirEntry e;
            e.name = child->name;
            e.attributes = child->attributes;
            e.size = child->isFolder ? 0 : child->size;
            e.modified = child->modified;
            e.created = child->created;
            e.changed = child->changed;
            e.id = child->id;
            e.links = child->links;
            dir->entries.push_back(e);
        }
        return {std::move(dir)};
    }

    std::unique_ptr<FileReader> OpenFile(const std::string& path) override
    {
        {
            std::lock_guard lock(m_mutex);
            ++fileOpens[path];
        }
        auto node = FindOrNull(path);
        t_lastOpenError = !node ? ENOENT : node->isFolder ? EISDIR : node->unreadable ? EACCES : 0;
        if (t_lastOpenError != 0)
            return nullptr;
        return std::make_unique<FakeReader>(*this, node, path);
    }

    int LastOpenError() const override { return t_lastOpenError; }

    bool FolderExists(const std::string& path) override
    {
        auto node = FindOrNull(path);
        return node && node->isFolder;
    }

    std::optional<Status> StatFile(const std::string& path) override
    {
        auto node = FindOrNull(path);
        if (!node)
            return std::nullopt;
        return Status{node->id, node->size, node->modified, !node->isFolder, node->changed};
    }

    std::string SystemFolder() override { return systemFolder; }

    int TotalFileOpens()
    {
        std::lock_guard lock(m_mutex);
        int total = 0;
        for (const auto& [path, count] : fileOpens)
            total += count;
        return total;
    }

private:
    static inline thread_local int t_lastOpenError = 0;
    struct FakeDirectory final : Directory {
        std::string path;
        std::vector<DirEntry> entries;
        std::size_t next = 0;
        std::optional<DirEntry> Next() override
        {
            if (next >= entries.size())
                return std::nullopt;
            return entries[next++];
        }
    };

    struct FakeReader final : FileReader {
        FakeReader(FakeFileSystem& fs, std::shared_ptr<Node> node, std::string path)
            : m_fs(fs), m_node(std::move(node)), m_path(std::move(path)), m_openedSize(m_node->content.size())
        {
        }
        std::ptrdiff_t Read(std::span<std::byte> buffer) override
        {
            const std::ptrdiff_t n = ReadAt(buffer, m_pos);
            if (n > 0)
                m_pos += static_cast<std::uint64_t>(n);
            return n;
        }
        std::ptrdiff_t ReadAt(std::span<std::byte> buffer, std::uint64_t offset) override
        {
            ++m_fs.readsUnderWay;
            struct Done {
                std::atomic<int>& count;
                ~Done() { --count; }
            } done{m_fs.readsUnderWay};
            if (m_fs.onRead)
                m_fs.onRead(m_path);
            if (m_fs.onReadAt)
                m_fs.onReadAt(m_path, offset, buffer.size());
            std::lock_guard lock(m_fs.m_mutex);  // a test may rewrite the file meanwhile
            const std::string& c = m_node->content;
            std::uint64_t end = c.size();
            if (m_node->failReadAfter >= 0) {
                if (offset >= static_cast<std::uint64_t>(m_node->failReadAfter))
                    return -1;
                end = std::min<std::uint64_t>(end, static_cast<std::uint64_t>(m_node->failReadAfter));
            }
            if (offset >= end)
                return 0;
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), end - offset));
            std::memcpy(buffer.data(), c.data() + offset, n);
            m_fs.bytesRead[m_path] += n;
            return static_cast<std::ptrdiff_t>(n);
        }
        std::uint64_t SizeWhenOpened() const override { return m_openedSize; }
        std::optional<State> StateNow() override
        {
            std::lock_guard lock(m_fs.m_mutex);
            return State{m_node->content.size(), m_node->modified, m_node->changed};
        }
        std::ptrdiff_t ReadAtIfCached(std::span<std::byte> buffer, std::uint64_t offset) override
        {
            if (offset >= m_node->cachedBytes && !buffer.empty())
                return kNotCached;
            const auto cached = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), m_node->cachedBytes - offset));
            return ReadAt(buffer.first(cached), offset);
        }
        FakeFileSystem& m_fs;
        std::shared_ptr<Node> m_node;
        std::string m_path;
        std::uint64_t m_openedSize;
        std::uint64_t m_pos = 0;
    };

    FileId NextId() { return FileId{1, ++m_lastInode}; }

    static std::vector<std::string> Split(const std::string& path)
    {
        if (path.empty() || path[0] != '/')
            throw std::logic_error("fake paths are absolute: " + path);
        std::vector<std::string> parts;
        std::size_t pos = 1;
        while (pos < path.size()) {
            const std::size_t slash = path.find('/', pos);
            const std::size_t end = slash == std::string::npos ? path.size() : slash;
            parts.push_back(path.substr(pos, end - pos));  // "" for a doubled slash: found nowhere
            pos = end + 1;
        }
        if (!parts.empty() && parts.back().empty() && path.back() == '/')
            parts.pop_back();  // one trailing slash names the folder itself
        return parts;
    }

    std::shared_ptr<Node> FindOrNull(const std::string& path) const
    {
        std::shared_ptr<Node> node = m_root;
        for (const std::string& part : Split(path)) {
            const auto it = std::find_if(node->children.begin(), node->children.end(),
                                         [&](const auto& c) { return c->name == part; });
            if (part.empty() || it == node->children.end())
                return nullptr;
            node = *it;
        }
        return node;
    }

    std::shared_ptr<Node> Find(const std::string& path) const
    {
        auto node = FindOrNull(path);
        if (!node)
            throw std::logic_error("no such fake entry: " + path);
        return node;
    }

    Node& Add(const std::string& path)
    {
        std::shared_ptr<Node> node = m_root;
        const auto parts = Split(path);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            auto it = std::find_if(node->children.begin(), node->children.end(),
                                   [&](const auto& c) { return c->name == parts[i]; });
            if (it == node->children.end() || i + 1 == parts.size()) {
                if (it != node->children.end())
                    throw std::logic_error("fake entry added twice: " + path);
                auto child = std::make_shared<Node>();
                child->name = parts[i];
                child->id = NextId();
                child->isFolder = i + 1 < parts.size();
                child->attributes = Attr::Directory;
                node->children.push_back(child);
                it = std::prev(node->children.end());
            }
            node = *it;
        }
        return *node;
    }

    std::mutex m_mutex;
    std::shared_ptr<Node> m_root = std::make_shared<Node>();
    std::uint64_t m_lastInode = 0;
};

}  // namespace twinsift::testing
