#pragma once

// A temporary folder for tests that need a real file system: made fresh, filled through small
// helpers, and removed with everything in it (unreadable folders included) when it goes.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace twinsift::testing {

class TempDir {
public:
    TempDir()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/twinsift-test-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder");
        m_path = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        // Give back every permission a test took away, or the removal would stop half-way. A
        // folder is made writable as it is met, before the walk descends into it.
        ::chmod(m_path.c_str(), 0700);
        for (auto it = std::filesystem::recursive_directory_iterator(
                 m_path, std::filesystem::directory_options::skip_permission_denied, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_symlink())
                ::chmod(it->path().c_str(), 0700);
        }
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder's path, with no slash at the end.
    const std::string& Path() const { return m_path; }
    // A path below it; "" gives the folder itself.
    std::string Path(const std::string& relative) const { return relative.empty() ? m_path : m_path + "/" + relative; }

    // Writes a file (and its missing folders); returns its full path.
    std::string Write(const std::string& relative, const std::string& content) const
    {
        const std::string full = Path(relative);
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        std::ofstream out(full, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!out)
            throw std::runtime_error("cannot write " + full);
        return full;
    }

    std::string MakeDir(const std::string& relative) const
    {
        const std::string full = Path(relative);
        std::filesystem::create_directories(full);
        return full;
    }

    void Symlink(const std::string& target, const std::string& relative) const
    {
        std::filesystem::create_symlink(target, Path(relative));
    }

    void HardLink(const std::string& existingRelative, const std::string& relative) const
    {
        std::filesystem::create_hard_link(Path(existingRelative), Path(relative));
    }

    void Chmod(const std::string& relative, unsigned mode) const
    {
        if (::chmod(Path(relative).c_str(), mode) != 0)
            throw std::runtime_error("cannot chmod " + Path(relative));
    }

private:
    std::string m_path;
};

// The whole content of a file, or "" when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes a file anywhere, making its missing folders.
inline void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace twinsift::testing
