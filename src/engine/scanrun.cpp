/*
 * Turns the ticked nodes of the folder tree into one scan: picks their paths, walks them in order
 * with a single Scanner, completes the matching and reports the end. The two callback forms differ
 * in when groups go out and in whether the scanner still exists when `ended` runs; the returning
 * form wraps the first. A stop cuts the walk short but not the steps after it, so `ended` is still
 * called.
 */
#include "scanrun.h"

#include "scanner.h"

#include <cmath>
#include <cstdio>

namespace twinsift {
namespace {

// Bytes outside A to Z, those of UTF-8 sequences included, pass unchanged, whatever the locale.
std::string AsciiLower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

std::string TwoDigits(long long value)
{
    char text[32];
    std::snprintf(text, sizeof text, value < 10 ? "0%lld" : "%lld", value);
    return text;
}

}  // namespace

std::vector<std::string> TickedFolders(const std::vector<TreeNodeState>& nodes, std::string_view windowsDir)
{
    // The comparison is of whole paths ending in a slash: "C:/Windows" becomes "c:/windows/",
    // which a ticked folder below it does not equal.
    const std::string systemFolder = AsciiLower(std::string(windowsDir) + "/");
    std::vector<std::string> folders;
    for (const TreeNodeState& node : nodes) {
        if (node.level >= 1 && node.stateIndex == kStateTicked && AsciiLower(node.info.Path) != systemFolder)
            folders.push_back(node.info.Path);
    }
    return folders;
}

namespace {

void WalkTickedFolders(Scanner& scanner, ScanControl& control, const std::vector<TreeNodeState>& nodes,
                       std::string_view systemFolder)
{
    for (const std::string& folder : TickedFolders(nodes, systemFolder)) {
        if (control.StopRequested())
            break;
        scanner.ScanFolder(folder);
    }
}

void EndScan(ScanControl& control, const ScanEnded& ended, std::vector<ScanRoot> roots)
{
    // Cleared before the state changes, so whoever sees Finished no longer finds the last path
    // walked.
    control.SetMessage({});
    ScanState running = ScanState::Running;
    // Fails when a stop came first, which leaves Stopped standing; either outcome is a proper end,
    // so the result is not looked at.
    control.CompareExchangeState(running, ScanState::Finished);
    ended(std::move(roots));
}

}  // namespace

void ScanTickedFolders(FileSystem& fs, const ScanCriteria& criteria, ScanControl& control,
                       const std::vector<TreeNodeState>& nodes, const GroupSink& take, const ScanEnded& ended)
{
    Scanner scanner(fs, criteria, control);
    WalkTickedFolders(scanner, control, nodes, fs.SystemFolder());
    // Only groups of two or more become rows: the others are never built, which keeps the end
    // of a large scan, and a stop, quick.
    scanner.Finish(GroupSelection::DuplicatesOnly, take);
    EndScan(control, ended, scanner.Roots());
}

void ScanTickedFoldersHandingOver(FileSystem& fs, const ScanCriteria& criteria, ScanControl& control,
                                  const std::vector<TreeNodeState>& nodes, const HandOverSink& take,
                                  const ScanEnded& ended, DigestCache* cache)
{
    std::vector<ScanRoot> roots;
    {
        Scanner scanner(fs, criteria, control, cache);
        scanner.HandOverWhileScanning(take);
        WalkTickedFolders(scanner, control, nodes, fs.SystemFolder());
        scanner.FinishHandingOver();
        // Copied out, as the scanner and the list it refers to end with this block.
        roots = scanner.Roots();
    }
    // Every group went over: the scan's own records go before the window, told the scan ended,
    // orders and lists the groups, so the two never take memory together.
    EndScan(control, ended, std::move(roots));
}

ScanGroupList ScanTickedFolders(FileSystem& fs, const ScanCriteria& criteria, ScanControl& control,
                                const std::vector<TreeNodeState>& nodes)
{
    ScanGroupList groups;
    ScanTickedFolders(
        fs, criteria, control, nodes, [&groups](TSearchStatBye group) { groups.push_back(std::move(group)); },
        [](std::vector<ScanRoot>) {});
    return groups;
}

std::string ElapsedTimeText(TDateTime start, TDateTime now)
{
    const double elapsed = now - start;
    // Taking the floor keeps the fraction in 0 to 1 even when the clock went back: -0.25 gives
    // 0.75, shown as 18:00:00.
    const double timeOfDay = elapsed - std::floor(elapsed);
    // The small addition keeps a product just under a whole second from losing it; the remainder
    // below turns a resulting 86400 into 0.
    auto seconds = static_cast<long long>(std::floor(timeOfDay * 86400.0 + 1e-6));
    seconds %= 86400;
    return TwoDigits(seconds / 3600) + ":" + TwoDigits(seconds / 60 % 60) + ":" + TwoDigits(seconds % 60);
}

}  // namespace twinsift
