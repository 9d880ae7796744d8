// Fixed drives out of a mount table: which mounts count as the user's local disks, their names
// and their order; what /sys says about a device's removability; and the drives of this very
// machine once a btrfs image is mounted on it.

#include "drives.h"

#include "scratchmount.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

namespace twinsift {
namespace {

using testing::RunCommand;
using testing::ScratchMount;
using testing::ShellQuoted;
using testing::TempDir;

// The block devices of a made-up machine: an NVMe disk, a LUKS root, an md array, a USB stick
// (bare and with a LUKS volume on it) and a Raspberry Pi card whose /dev/root has no node.
class FakeProbe final : public BlockDeviceProbe {
public:
    std::map<std::string, DeviceNumber> nodes = {
        {"/dev/nvme0n1p2", {259, 2}},      {"/dev/nvme0n1p3", {259, 3}}, {"/dev/mapper/luks-3f2a", {254, 1}},
        {"/dev/mapper/luks-usb", {254, 2}}, {"/dev/md0", {9, 0}},         {"/dev/sda2", {8, 2}},
        {"/dev/sda3", {8, 3}},              {"/dev/sdb1", {8, 17}},
    };
    std::set<DeviceNumber> removable = {{8, 17}, {254, 2}};
    std::map<DeviceNumber, std::string> labels = {
        {{259, 3}, "fedora"}, {{254, 1}, "root"}, {{8, 3}, "Home"}, {{8, 17}, "STICK"}, {{179, 2}, "rootfs"},
    };

    std::optional<DeviceNumber> BlockDeviceOf(const std::string& source) override
    {
        const auto it = nodes.find(source);
        return it == nodes.end() ? std::nullopt : std::optional(it->second);
    }
    bool IsRemovable(DeviceNumber device) override
    {
        ExpectBlockDevice(device);
        return removable.count(device) > 0;
    }
    std::string Label(DeviceNumber device) override
    {
        ExpectBlockDevice(device);
        const auto it = labels.find(device);
        return it == labels.end() ? std::string() : it->second;
    }

private:
    // An anonymous number (btrfs, ZFS) names no device in /sys: asking about it is a fault.
    static void ExpectBlockDevice(DeviceNumber device)
    {
        EXPECT_NE(device.major, 0u) << "asked about anonymous device 0:" << device.minor;
    }
};

std::vector<std::string> Names(const std::vector<FixedDrive>& drives)
{
    std::vector<std::string> names;
    for (const FixedDrive& d : drives)
        names.push_back(d.name);
    return names;
}

TEST(Drives, LocalDiskFileSystemsInMountPointOrder)
{
    FakeProbe probe;
    const std::vector<FixedDrive> drives = SelectFixedDrives(ParseMountInfo(
        "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
        "24 28 0:6 / /dev rw,relatime - devtmpfs devtmpfs rw\n"
        "28 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
        "30 28 8:1 / /boot/efi rw,relatime shared:5 - vfat /dev/sda1 rw\n"
        "31 28 8:3 / /home rw,relatime shared:6 - ext4 /dev/sda3 rw\n"
        "32 28 8:17 / /media/usb\\040stick rw,nosuid - vfat /dev/sdb1 rw\n"
        "33 28 0:40 / /mnt/share rw - nfs4 server:/export rw\n"
        "34 28 0:41 / /run/user/1000 rw - tmpfs tmpfs rw\n"
        "35 28 7:0 / /snap/core/1 ro - squashfs /dev/loop0 ro\n"
        "38 28 0:50 / /mnt/sshfs rw - fuse.sshfs host: rw\n"
        "39 28 11:0 / /media/cdrom ro - iso9660 /dev/sr0 ro\n"
        "41 28 0:52 / /var/lib/docker/overlay2/f3/merged rw - overlay overlay rw,lowerdir=/l,upperdir=/u\n"
        "garbage line\n"
        "40 28 8:4 / /mnt/My\\040Disk rw - ext4 /dev/sda4 rw\n"), probe);

    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Local Disk (/)", "/"},
        {"Local Disk (/boot/efi)", "/boot/efi/"},
        {"Home (/home)", "/home/"},
        {"Local Disk (/mnt/My Disk)", "/mnt/My Disk/"},
    };
    ASSERT_EQ(drives.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(drives[i].name, expected[i].first);
        EXPECT_EQ(drives[i].path, expected[i].second);
    }
}

// Mount tables as real systems write them. btrfs and ZFS mounts carry an anonymous number
// (major 0): their drives are found by source and root, and labelled from the source's device.
TEST(Drives, EachLocalFileSystemIsOneDrive)
{
    const struct {
        const char* what;
        const char* mountInfo;
        std::vector<std::string> names;
    } cases[] = {
        {"btrfs subvolumes mounted at / and /home",
         "29 1 0:26 /@ / rw,relatime shared:1 - btrfs /dev/nvme0n1p3 rw,ssd,space_cache=v2,subvolid=256,subvol=/@\n"
         "30 29 0:26 /@home /home rw,relatime shared:2 - btrfs /dev/nvme0n1p3 rw,ssd,space_cache=v2,subvolid=257,subvol=/@home\n",
         {"fedora (/)", "fedora (/home)"}},
        {"btrfs: a folder bind-mounted, a subvolume mounted again",
         "29 1 0:26 /@ / rw,relatime shared:1 - btrfs /dev/nvme0n1p3 rw,ssd,subvolid=256,subvol=/@\n"
         "31 29 0:26 /@home/alice/src /srv/src rw,relatime shared:3 - btrfs /dev/nvme0n1p3 rw,ssd,subvolid=257,subvol=/@home\n"
         "32 29 0:26 /@home /mnt/home rw,relatime shared:4 - btrfs /dev/nvme0n1p3 rw,ssd,subvolid=257,subvol=/@home\n"
         "30 29 0:26 /@home /home rw,relatime shared:2 - btrfs /dev/nvme0n1p3 rw,ssd,subvolid=257,subvol=/@home\n",
         {"fedora (/)", "fedora (/home)"}},
        {"btrfs: its top level, a subvolume, a folder of the top bound elsewhere",
         "46 27 0:40 / /mnt/bt rw,relatime - btrfs /dev/loop0 rw,discard=async,space_cache=v2,subvolid=5,subvol=/\n"
         "47 27 0:40 /@home /mnt/bthome rw,relatime - btrfs /dev/loop0 rw,discard=async,space_cache=v2,subvolid=256,subvol=/@home\n"
         "45 27 0:40 /src /mnt/bind rw,relatime - btrfs /dev/loop0 rw,discard=async,space_cache=v2,subvolid=5,subvol=/\n",
         {"Local Disk (/mnt/bt)", "Local Disk (/mnt/bthome)"}},
        {"ZFS datasets, and a snapshot seen through .zfs",
         "40 1 0:24 / / rw,relatime shared:1 - zfs rpool/ROOT/debian rw,xattr,posixacl,casesensitive\n"
         "41 40 0:25 / /home rw,relatime shared:2 - zfs rpool/home rw,xattr,posixacl,casesensitive\n"
         "90 41 0:60 / /home/.zfs/snapshot/monday ro,relatime shared:9 - zfs rpool/home@monday ro,xattr\n",
         {"Local Disk (/)", "Local Disk (/home)"}},
        {"a LUKS root, an NVMe partition, an md array",
         "26 1 254:1 / / rw,relatime shared:1 - ext4 /dev/mapper/luks-3f2a rw\n"
         "27 26 259:2 / /data rw,relatime shared:2 - ext4 /dev/nvme0n1p2 rw\n"
         "28 26 9:0 / /srv rw,relatime shared:3 - xfs /dev/md0 rw,attr2,inode64,logbufs=8,noquota\n",
         {"root (/)", "Local Disk (/data)", "Local Disk (/srv)"}},
        {"ext4: a folder bind-mounted, the whole disk mounted again",
         "27 26 259:2 / /data rw,relatime shared:2 - ext4 /dev/nvme0n1p2 rw\n"
         "35 26 259:2 /www /var/www rw,relatime shared:2 - ext4 /dev/nvme0n1p2 rw\n"
         "36 26 259:2 / /mnt/data rw,relatime shared:2 - ext4 /dev/nvme0n1p2 rw\n",
         {"Local Disk (/data)"}},
        {"a USB stick, bare and through LUKS",
         "50 26 8:17 / /media/alice/STICK rw,nosuid,nodev - vfat /dev/sdb1 rw,fmask=0022\n"
         "51 26 254:2 / /media/alice/secret rw,nosuid,nodev - ext4 /dev/mapper/luks-usb rw\n",
         {}},
        {"a /dev/root with no node: mountinfo's number, when it names a device",
         "20 1 179:2 / / rw,relatime - ext4 /dev/root rw\n"
         "21 20 0:31 / /pool rw,relatime - btrfs /dev/root rw,subvolid=5,subvol=/\n",
         {"rootfs (/)", "Local Disk (/pool)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeProbe probe;
        EXPECT_EQ(Names(SelectFixedDrives(ParseMountInfo(c.mountInfo), probe)), c.names);
    }
}

TEST(Drives, ParsesFieldsAndUndoesEscapes)
{
    const std::vector<MountEntry> mounts = ParseMountInfo(
        "40 28 8:4 /a\\134b /mnt/x\\011y rw shared:2 master:1 - ext4 /dev/sda4 rw\n"
        // The kernel escapes a comma in an option's value, never in the root.
        "41 28 0:40 /my,vol\\040x /mnt/v rw - btrfs /dev/vdb rw,ssd,subvolid=257,subvol=/my\\054vol\\040x\n");
    ASSERT_EQ(mounts.size(), 2u);
    EXPECT_EQ(mounts[0].device, (DeviceNumber{8, 4}));
    EXPECT_EQ(mounts[0].root, "/a\\b");
    EXPECT_EQ(mounts[0].mountPoint, "/mnt/x\ty");
    EXPECT_EQ(mounts[0].fsType, "ext4");
    EXPECT_EQ(mounts[0].source, "/dev/sda4");
    EXPECT_EQ(mounts[0].subvolume, "");
    EXPECT_EQ(mounts[1].device, (DeviceNumber{0, 40}));
    EXPECT_EQ(mounts[1].root, "/my,vol x");
    EXPECT_EQ(mounts[1].subvolume, "/my,vol x");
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

// A folder laid out as /sys lays out block devices: each device's folder under devices/, linked
// from dev/block/MAJ:MIN; a partition inside its disk's folder; what a dm or md device is built
// on linked from its slaves/.
TEST(Drives, RemovableThroughPartitionsAndTheDevicesBelowDeviceMapper)
{
    TempDir sys;
    const auto device = [&](const std::string& folder, const std::string& number, const char* removable) {
        sys.MakeDir("devices/" + folder);
        if (removable)
            sys.Write("devices/" + folder + "/removable", std::string(removable) + "\n");
        else
            sys.Write("devices/" + folder + "/partition", "1\n");
        sys.MakeDir("dev/block");
        sys.Symlink("../../devices/" + folder, "dev/block/" + number);
    };
    const auto builtOn = [&](const std::string& folder, const std::string& below) {
        const std::string name = std::filesystem::path(below).filename();
        sys.MakeDir("devices/" + folder + "/slaves");
        sys.Symlink(sys.Path("devices/" + below), "devices/" + folder + "/slaves/" + name);
    };
    device("usb/block/sdb", "8:16", "1");
    device("usb/block/sdb/sdb1", "8:17", nullptr);
    device("pci/block/nvme0n1", "259:0", "0");
    device("pci/block/nvme0n1/nvme0n1p2", "259:2", nullptr);
    device("pci/block/sda", "8:0", "0");
    device("pci/block/sda/sda1", "8:1", nullptr);
    device("virtual/block/dm-0", "254:0", "0");  // LUKS on the stick
    builtOn("virtual/block/dm-0", "usb/block/sdb/sdb1");
    device("virtual/block/dm-1", "254:1", "0");  // LUKS on the NVMe disk
    builtOn("virtual/block/dm-1", "pci/block/nvme0n1/nvme0n1p2");
    device("virtual/block/dm-2", "254:2", "0");  // LVM inside the stick's LUKS
    builtOn("virtual/block/dm-2", "virtual/block/dm-0");
    device("virtual/block/md0", "9:0", "0");  // a mirror of two fixed disks
    builtOn("virtual/block/md0", "pci/block/sda/sda1");
    builtOn("virtual/block/md0", "pci/block/nvme0n1/nvme0n1p2");
    device("virtual/block/md1", "9:1", "0");  // a mirror of a fixed disk and the stick
    builtOn("virtual/block/md1", "pci/block/sda/sda1");
    builtOn("virtual/block/md1", "usb/block/sdb/sdb1");
    device("virtual/block/md1/md1p1", "259:6", nullptr);

    const struct {
        DeviceNumber device;
        bool removable;
    } cases[] = {
        {{8, 16}, true},   {{8, 17}, true},  {{259, 2}, false}, {{254, 0}, true}, {{254, 1}, false},
        {{254, 2}, true},  {{9, 0}, false},  {{9, 1}, true},   {{259, 6}, true},   {{1, 99}, false},
    };
    SysfsProbe probe(sys.Path());
    for (const auto& c : cases)
        EXPECT_EQ(probe.IsRemovable(c.device), c.removable) << c.device.major << ":" << c.device.minor;
}

// The machine's own mount table with a btrfs image mounted three ways: its top level, one of
// its subvolumes at a second point, and a folder of it bound at a third.
TEST(Drives, ThisMachineListsABtrfsMountAndItsSubvolumeButNotAFolderBoundElsewhere)
{
    TempDir dir;
    const std::string image = dir.Path("disk.img");
    ScratchMount disk = ScratchMount::Btrfs(image, dir.MakeDir("disk"));
    TWINSIFT_SKIP_UNLESS_MOUNTED(disk);

    std::string output;
    ASSERT_TRUE(RunCommand("btrfs subvolume create " + ShellQuoted(dir.Path("disk/home")), &output)) << output;
    const std::string home = dir.MakeDir("home");
    ASSERT_TRUE(RunCommand("mount -o loop,subvol=home " + ShellQuoted(image) + " " + ShellQuoted(home), &output))
        << output;
    // Taken down before the image's own mount, which ScratchMount holds.
    const struct Unmount {
        std::string where;
        ~Unmount() { RunCommand("umount " + ShellQuoted(where) + " || umount -l " + ShellQuoted(where)); }
    } homeMount{home};
    ScratchMount bind = ScratchMount::Bind(dir.MakeDir("disk/src"), dir.MakeDir("bind"));
    TWINSIFT_SKIP_UNLESS_MOUNTED(bind);

    const std::vector<FixedDrive> drives = LinuxDriveSource().FixedDrives();
    const auto listed = [&](const std::string& where) {
        const std::string mountPoint = std::filesystem::canonical(where);
        return std::count_if(drives.begin(), drives.end(), [&](const FixedDrive& d) {
            return d.path == mountPoint + "/" && d.name == "Local Disk (" + mountPoint + ")";
        });
    };
    EXPECT_EQ(listed(disk.Where()), 1);
    EXPECT_EQ(listed(home), 1);
    EXPECT_EQ(listed(bind.Where()), 0);
}

}  // namespace
}  // namespace twinsift
