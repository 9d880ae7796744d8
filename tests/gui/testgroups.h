#pragma once

// Duplicate groups for window tests, made from real files of a test's folder.

#include "datetime.h"
#include "guitestkit.h"
#include "records.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace twinsift::testing {

// A group as the matcher builds it from files of the test's folder (paths below its root),
// their times set a second apart, the first the newest.
inline TSearchStatBye GroupOfFiles(FakePlatform& platform, const std::vector<std::string>& files)
{
    TSearchStatBye group;
    const auto newest = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string path = platform.root.Path(files[i]);
        std::filesystem::last_write_time(path, newest - std::chrono::seconds(i));
        const auto status = platform.real.StatFile(path);
        const std::size_t slash = path.rfind('/');
        TScanResultBye item;
        item.FileName = path.substr(slash + 1);
        item.FilePath = FolderPath(path.substr(0, slash + 1));
        item.Modified = InstantOf(status->modified);
        item.Created = item.Modified;
        item.Stamp = status->Stamp();
        group.Items.push_back(item);
    }
    group.Count = static_cast<std::int32_t>(group.Items.size());
    return group;
}

}  // namespace twinsift::testing
