#include "clioptions.h"
#include "clioutput.h"
#include "cliprogress.h"
#include "csvlist.h"
#include "linuxfilesystem.h"
#include "memorytuning.h"
#include "pathtext.h"
#include "rows.h"
#include "scanner.h"
#include "terminal.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace twinsift;

// What the Scanning page and its Stop button are to the window: while the scan runs, Ctrl-C is
// turned into a stop, and on a terminal the counters are shown on standard error.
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
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_one();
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
        std::unique_lock lock(m_mutex);
        while (!m_done) {
            if (Interrupted())
                m_control.RequestStop();
            if (steady_clock::now() - m_drawn >= milliseconds(100))
                Draw();
            // A signal handler can only set a flag: it is looked at often, as a stop must
            // take effect at once.
            m_wake.wait_for(lock, milliseconds(2));
        }
    }

    ScanControl& m_control;
    const bool m_showProgress;
    const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point m_drawn;  // last shown
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;  // under m_mutex
    std::thread m_thread;
};

}  // namespace

int main(int argc, char** argv)
{
    UseOneHeapForAllThreads();
    const std::vector<std::string> args(argv + 1, argv + argc);
    const cli::ParseResult parsed = cli::ParseArguments(args);
    if (!parsed.options) {
        std::cerr << "twinsift-cli: " << parsed.error << '\n';
        return 2;
    }
    const cli::CliOptions& options = *parsed.options;
    if (options.help) {
        std::cout << cli::UsageText();
        return 0;
    }

    LinuxFileSystem fs;
    for (const auto& folder : options.folders) {
        if (!fs.FolderExists(folder)) {
            std::cerr << "twinsift-cli: no such folder: " << EscapedPathText(folder) << '\n';
            return 2;
        }
    }

    CatchInterrupts();
    ScanControl control;
    control.SetState(ScanState::Running);
    // The scanner's records are freed with the process, once the groups are printed: freed one
    // by one they would hold back the output of a large stopped scan by tens of milliseconds.
    Scanner& scanner = *new Scanner(fs, options.criteria, control);
    std::optional<ScanWatch> watch(std::in_place, control, StandardErrorIsTerminal());
    for (const auto& folder : options.folders)
        if (!control.StopRequested())
            scanner.ScanFolder(folder);

    std::ios::sync_with_stdio(false);
    // Each group is printed as it is made and then let go, so a reader has the first groups while
    // the last are made, and no memory is taken for all of them at once.
    if (options.format == cli::OutputFormat::Csv) {
        // The rows the window's list would show, which also puts the files in order.
        CsvListWriter writer(std::cout, CsvMarks::Left);
        ScanGroupList group(1);
        ResultRowList rows;
        RowCounts counts;
        scanner.Finish(GroupSelection::DuplicatesOnly, [&](TSearchStatBye found) {
            watch.reset();  // the status line goes before the first group
            group[0] = std::move(found);
            rows.clear();
            AppendResultRows(group, 0, options.order, rows, counts);
            writer.Add(rows);
        });
        watch.reset();
        writer.Flush();
    } else {
        cli::GroupWriter writer(options.format == cli::OutputFormat::Json, std::cout);
        scanner.Finish(GroupSelection::DuplicatesOnly, [&](TSearchStatBye group) {
            watch.reset();  // the status line goes before the first group
            SortGroupFiles(group, options.order.SortColumn, options.order.SortDescending);
            writer.Add(group);
        });
        watch.reset();
        writer.End();
    }
    std::cout.flush();
    // Last, where it is seen: what could not be read is in no group, whatever it holds.
    const std::string unreadable = UnreadableLine(control.UnreadableFolders(), control.UnreadableFiles());
    if (!unreadable.empty())
        std::cerr << "twinsift-cli: " << unreadable << '\n';
    return std::cout ? 0 : 1;
}
