// Fixed drives out of a mount table: which mounts count as the user's local disks, their names
// and their order.

#include "drives.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace twinsift {
namespace {

class FakeProbe final : public BlockDeviceProbe {
public:
    std::set<std::pair<std::uint32_t, std::uint32_t>> removable;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> labels;

    bool IsRemovable(std::uint32_t major, std::uint32_t minor) override { return removable.count({major, minor}) > 0; }
    std::string Label(std::uint32_t major, std::uint32_t minor) override
    {
        const auto it = labels.find({major, minor});
        return it == labels.end() ? std::string() : it->second;
    }
};

const char* const kMountInfo =
    "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
    "24 28 0:6 / /dev rw,relatime - devtmpfs devtmpfs rw\n"
    "28 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
    "30 28 8:1 / /boot/efi rw,relatime shared:5 - vfat /dev/sda1 rw\n"
    "31 28 8:3 / /home rw,relatime shared:6 - ext4 /dev/sda3 rw\n"
    "32 28 8:17 / /media/usb\\040stick rw,nosuid - vfat /dev/sdb1 rw\n"
    "33 28 0:40 / /mnt/share rw - nfs4 server:/export rw\n"
    "34 28 0:41 / /run/user/1000 rw - tmpfs tmpfs rw\n"
    "35 28 7:0 / /snap/core/1 ro - squashfs /dev/loop0 ro\n"
    "36 28 8:3 /srv/www /var/www rw - ext4 /dev/sda3 rw\n"
    "37 28 254:1 /@data /data rw - btrfs /dev/vdb rw\n"
    "38 28 0:50 / /mnt/sshfs rw - fuse.sshfs host: rw\n"
    "39 28 11:0 / /media/cdrom ro - iso9660 /dev/sr0 ro\n"
    "garbage line\n"
    "40 28 8:4 / /mnt/My\\040Disk rw - ext4 /dev/sda4 rw\n";

TEST(Drives, LocalDiskFileSystemsInMountPointOrder)
{
    FakeProbe probe;
    probe.removable.insert({8, 17});
    probe.labels[{8, 3}] = "Home";
    const std::vector<FixedDrive> drives = SelectFixedDrives(ParseMountInfo(kMountInfo), probe);

    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Local Disk (/)", "/"},
        {"Local Disk (/boot/efi)", "/boot/efi/"},
        {"Local Disk (/data)", "/data/"},
        {"Home (/home)", "/home/"},
        {"Local Disk (/mnt/My Disk)", "/mnt/My Disk/"},
    };
    ASSERT_EQ(drives.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(drives[i].name, expected[i].first);
        EXPECT_EQ(drives[i].path, expected[i].second);
    }
}

TEST(Drives, ParsesFieldsAndUndoesEscapes)
{
    const std::vector<MountEntry> mounts =
        ParseMountInfo("40 28 8:4 /a\\134b /mnt/x\\011y rw shared:2 master:1 - ext4 /dev/sda4 rw\n");
    ASSERT_EQ(mounts.size(), 1u);
    EXPECT_EQ(mounts[0].major, 8u);
    EXPECT_EQ(mounts[0].minor, 4u);
    EXPECT_EQ(mounts[0].root, "/a\\b");
    EXPECT_EQ(mounts[0].mountPoint, "/mnt/x\ty");
    EXPECT_EQ(mounts[0].fsType, "ext4");
    EXPECT_EQ(mounts[0].source, "/dev/sda4");
    EXPECT_TRUE(ParseMountInfo("1 2 3:4 / /x rw ext4 /dev/sda rw\n").empty());  // no separator
    EXPECT_TRUE(ParseMountInfo("1 2 x:4 / /x rw - ext4 /dev/sda rw\n").empty());
}

TEST(Drives, LaterMountOverTheSamePointHidesTheEarlier)
{
    FakeProbe probe;
    const auto drives = SelectFixedDrives(ParseMountInfo("30 28 8:1 / /mnt rw - ext4 /dev/sda1 rw\n"
                                                         "31 30 0:44 / /mnt rw - tmpfs tmpfs rw\n"),
                                          probe);
    EXPECT_TRUE(drives.empty());
}

}  // namespace
}  // namespace twinsift
