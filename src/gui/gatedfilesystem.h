#pragma once

#include "filesystem.h"
#include "scanstate.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace twinsift {

// A file system that holds the walk when it opens one chosen folder, until it is released or the
// scan is told to stop. It lets the tests and the screenshot tool catch a scan in the middle.
class GatedFileSystem final : public FileSystem {
public:
    GatedFileSystem(FileSystem& inner, std::string gatedFolder) : m_inner(inner), m_gated(std::move(gatedFolder)) {}

    void SetControl(const ScanControl* control) { m_control = control; }
    void Release() { m_released = true; }
    void Close() { m_released = false; }
    // Whether the walk is held at the gate now.
    bool Holding() const { return m_holding; }

    OpenedFolder OpenDirectory(const Directory* parent, std::string_view name, const std::string& path) override
    {
        if (path.rfind(m_gated, 0) == 0 && path.size() <= m_gated.size() + 1) {
            m_holding = true;
            while (!m_released && !(m_control && m_control->StopRequested()))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            m_holding = false;
        }
        return m_inner.OpenDirectory(parent, name, path);
    }
    std::unique_ptr<FileReader> OpenFile(const std::string& path) override { return m_inner.OpenFile(path); }
    std::unique_ptr<FileReader> OpenFileIn(const FolderHandle* folder, const std::string& folderPath,
                                           const char* name) override
    {
        return m_inner.OpenFileIn(folder, folderPath, name);
    }
    bool LastOpenRanShort() const override { return m_inner.LastOpenRanShort(); }
    int LastOpenError() const override { return m_inner.LastOpenError(); }
    std::size_t ReadersAtOnce() const override { return m_inner.ReadersAtOnce(); }
    bool FolderExists(const std::string& path) override { return m_inner.FolderExists(path); }
    NamedPlace ExamineNamed(const std::string& path) override { return m_inner.ExamineNamed(path); }
    std::optional<Status> StatFile(const std::string& path) override { return m_inner.StatFile(path); }
    std::optional<Details> DescribeFile(const std::string& path) override { return m_inner.DescribeFile(path); }
    std::optional<VolumeId> VolumeOf(const std::string& path) override { return m_inner.VolumeOf(path); }
    std::string SystemFolder() override { return m_inner.SystemFolder(); }

private:
    FileSystem& m_inner;
    std::string m_gated;
    const ScanControl* m_control = nullptr;
    std::atomic<bool> m_released{false};
    std::atomic<bool> m_holding{false};
};

}  // namespace twinsift
