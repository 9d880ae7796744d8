#include "clioptions.h"
#include "clioutput.h"
#include "cliprogress.h"
#include "csvlist.h"
#include "digestcache.h"
#include "linuxfilesystem.h"
#include "memorytuning.h"
#include "pathtext.h"
#include "rows.h"
#include "scanner.h"
#include "terminal.h"

#include <cerrno>
#include <chrono>
#include <atomic>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using namespace twinsift;

void PrintWarnings(const std::vector<UnreadablePlace>& places)
{
    for (const UnreadablePlace& place : places)
        std::cerr << "twinsift-cli: " + cli::UnreadableWarning(place) + '\n';
}

// What the Scanning page and its Stop button are to the window: while the scan runs, Ctrl-C is
// turned into a stop, on a terminal the counters are shown on standard error, and each folder or
// file that could not be read is said there as soon as it is met.
class ScanWatch {
public:
    ScanWatch(ScanControl& control, bool showProgress) : m_control(control), m_showProgress(showProgress)
    {
        Draw();  // at once, however soon the scan ends
        m_thread = std::thread([this] { Run(); });
    }

    // Ends the watch; the status line is taken off before anything else is printed.
    ~ScanWatch()
    {
        m_done = true;
        WakeInterruptWaiters();
        m_thread.join();
        if (m_showProgress)
            std::cerr << cli::kClearLine << std::flush;
    }

private:
    void Draw()
    {
        if (!m_showProgress)
            return;
        m_drawn = std::chrono::steady_clock::now();
        const double elapsed = std::chrono::duration<double>(m_drawn - m_start).count();
        std::cerr << cli::ProgressLine(m_control.DuplicateGroups(), m_control.FilesInDuplicateGroups(), elapsed)
                  << std::flush;
    }

    void Run()
    {
        using namespace std::chrono;
        for (;;) {
            const unsigned ticket = InterruptTicket();
            if (m_done)
                return;
            if (Interrupted())
                m_control.RequestStop();
            if (const auto places = m_control.TakeUnreadablePlaces(); !places.empty()) {
                if (m_showProgress)
                    std::cerr << cli::kClearLine;
                PrintWarnings(places);
                Draw();
            }
            if (steady_clock::now() - m_drawn >= kRedraw)
                Draw();
            // Ctrl-C and the end of the scan wake the watch at once; the status line and the
            // warnings wait for the next look.
            WaitForInterrupt(ticket, kRedraw);
        }
    }

    ScanControl& m_control;
    const bool m_showProgress;
    const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    static constexpr std::chrono::milliseconds kRedraw{100};
    std::chrono::steady_clock::time_point m_drawn;  // last shown
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// Whether standard output took everything; if not, standard error says why.
bool Written(const StandardOutputBuffer& out)
{
    if (out.Error() == 0)
        return true;
    std::cerr << "twinsift-cli: the output could not be written: " << std::generic_category().message(out.Error())
              << '\n';
    return false;
}

// The names given, or those read from standard input; nothing when a name is wrong, and why.
struct Named {
    std::vector<std::string> paths;
    std::string error;
};

Named NamedPaths(const cli::CliOptions& options, FileSystem& fs)
{
    Named named{options.folders, {}};
    if (options.fromStdin) {
        const std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
        named.paths = cli::SplitNames(input, options.print0);
        if (named.paths.empty())
            return Named{{}, "no folder given on standard input"};
    }
    // Each one is looked at before anything is scanned: a mistyped name ends the program with
    // nothing printed. One that cannot be looked at for another reason is said while scanning.
    for (const std::string& path : named.paths) {
        const FileSystem::NamedPlace place = fs.ExamineNamed(path);
        if (place.kind == FileSystem::NamedPlace::Kind::Other)
            return Named{{}, "not a file or folder: " + EscapedPathText(path)};
        if (place.kind == FileSystem::NamedPlace::Kind::Missing && (place.error == ENOENT || place.error == ENOTDIR))
            return Named{{}, "no such file or folder: " + EscapedPathText(path)};
    }
    // No cell of the CSV may start as a formula does (=, +, -, @): every path starts with "/".
    if (options.format == cli::OutputFormat::Csv) {
        const std::string current = CurrentFolder();
        for (std::string& path : named.paths) {
            if (path.starts_with('/'))
                continue;
            if (current.empty())
                return Named{{}, "cannot tell the current folder, which " + EscapedPathText(path) + " is relative to"};
            path = cli::AbsolutePath(path, current);
        }
    }
    return named;
}

}  // namespace

int main(int argc, char** argv)
{
    UseOneHeapForAllThreads();
    // Before any thread writes: the streams are not synchronised with C's from then on.
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    const cli::ParseResult parsed = cli::ParseArguments(args);
    if (!parsed.options) {
        std::cerr << "twinsift-cli: " << parsed.error << '\n';
        return cli::exitstatus::kWrongArguments;
    }
    const cli::CliOptions& options = *parsed.options;
    StandardOutputBuffer outBuffer;
    std::ostream out(&outBuffer);
    if (options.help || options.version) {
        out << (options.help ? cli::UsageText() : cli::VersionText() + '\n');
        return Written(outBuffer) ? cli::exitstatus::kDone : cli::exitstatus::kNotWritten;
    }

    if (options.clearCache) {
        std::string problem;
        if (!DigestCache::Clear(DigestCache::DefaultFolder(), problem)) {
            std::cerr << "twinsift-cli: the digest cache could not be emptied: " << problem << '\n';
            return cli::exitstatus::kNotWritten;
        }
        if (options.folders.empty() && !options.fromStdin)
            return cli::exitstatus::kDone;
    }

    LinuxFileSystem fs;
    const Named named = NamedPaths(options, fs);
    if (!named.error.empty()) {
        std::cerr << "twinsift-cli: " << named.error << '\n';
        return cli::exitstatus::kWrongArguments;
    }

    CatchInterrupts();
    ScanControl control;
    control.KeepUnreadablePlaces();
    control.SetState(ScanState::Running);
    // The scanner's records are freed with the process, once the groups are printed: freed one
    // by one they would hold back the output of a large stopped scan by tens of milliseconds.
    const std::unique_ptr<DigestCache> cache =
        options.useCache ? DigestCache::Open(DigestCache::DefaultFolder(),
                                             [](const std::string& line) { std::cerr << "twinsift-cli: " << line << '\n'; })
                         : nullptr;
    Scanner& scanner = *new Scanner(fs, options.criteria, control, cache.get());
    std::optional<ScanWatch> watch(std::in_place, control, StandardErrorIsTerminal());
    for (const auto& path : named.paths)
        if (!control.StopRequested())
            scanner.ScanNamed(path);

    // Output that cannot be written ends the scan as Ctrl-C would: no group would reach anyone.
    const auto written = [&] {
        if (outBuffer.Error() != 0)
            control.RequestStop();
    };
    // Each group is printed as it is made and then let go, so a reader has the first groups while
    // the last are made, and no memory is taken for all of them at once.
    if (options.format == cli::OutputFormat::Csv) {
        // The rows the window's list would show, which also puts the files in order.
        CsvListWriter writer(out, CsvMarks::Left);
        ScanGroupList group(1);
        ResultRowList rows;
        RowCounts counts;
        scanner.Finish(GroupSelection::DuplicatesOnly, [&](TSearchStatBye found) {
            watch.reset();  // the status line goes before the first group
            group[0] = std::move(found);
            rows.clear();
            AppendResultRows(group, 0, options.order, rows, counts);
            writer.Add(rows);
            written();
        });
        watch.reset();
        writer.Flush();
    } else {
        const cli::GroupForm form = options.format == cli::OutputFormat::Json ? cli::GroupForm::Json
                                    : options.print0                            ? cli::GroupForm::ZeroEnded
                                                                                : cli::GroupForm::Text;
        cli::GroupWriter writer(form, out);
        scanner.Finish(GroupSelection::DuplicatesOnly, [&](TSearchStatBye group) {
            watch.reset();  // the status line goes before the first group
            SortGroupFiles(group, options.order.SortColumn, options.order.SortDescending);
            writer.Add(group);
            written();
        });
        watch.reset();
        writer.End();
    }
    out.flush();
    PrintWarnings(control.TakeUnreadablePlaces());
    // Last, where it is seen: what could not be read is in no group, whatever it holds.
    const std::string unreadable = UnreadableLine(control.UnreadableFolders(), control.UnreadableFiles());
    if (!unreadable.empty())
        std::cerr << "twinsift-cli: " << unreadable << '\n';
    if (!Written(outBuffer))
        return cli::exitstatus::kNotWritten;
    return unreadable.empty() ? cli::exitstatus::kDone : cli::exitstatus::kUnreadable;
}
