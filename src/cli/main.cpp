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

#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>
#include <vector>

namespace {

using namespace twinsift;

// What the Scanning page and its Stop button are to the window: while the scan runs, Ctrl-C is
// turned into a stop, and on a terminal the counters are shown on standard error.
class ScanWatch {
public:
    ScanWatch(ScanControl& control, bool showProgress)
        : m_control(control), m_showProgress(showProgress), m_thread([this] { Run(); })
    {
    }

    // Ends the watch; the status line is taken off before anything else is printed.
    ~ScanWatch()
    {
        m_done = true;
        m_thread.join();
        if (m_showProgress)
            std::cerr << cli::kClearLine << std::flush;
    }

private:
    void Run()
    {
        using namespace std::chrono;
        const auto start = steady_clock::now();
        auto drawn = start - seconds(1);
        while (!m_done) {
            if (Interrupted())
                m_control.RequestStop();
            const auto now = steady_clock::now();
            if (m_showProgress && now - drawn >= milliseconds(100)) {
                const double elapsed = duration<double>(now - start).count();
                std::cerr << cli::ProgressLine(m_control.DuplicateGroups(), m_control.FilesInDuplicateGroups(), elapsed)
                          << std::flush;
                drawn = now;
            }
            std::this_thread::sleep_for(milliseconds(10));
        }
    }

    ScanControl& m_control;
    const bool m_showProgress;
    std::atomic<bool> m_done{false};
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
    ScanGroupList groups;
    {
        ScanWatch watch(control, StandardErrorIsTerminal());
        Scanner scanner(fs, options.criteria, control);
        for (const auto& folder : options.folders)
            if (!control.StopRequested())
                scanner.ScanFolder(folder);
        groups = scanner.Finish(GroupSelection::DuplicatesOnly);
    }
    ScanState running = ScanState::Running;
    control.CompareExchangeState(running, ScanState::Finished);

    std::ios::sync_with_stdio(false);
    if (options.format == cli::OutputFormat::Csv) {
        // The rows the window's list would show, which also puts the files in order.
        WriteCsvList(BuildResultRows(groups, options.order).rows, std::cout, CsvMarks::Left);
    } else {
        SortGroupFiles(groups, options.order.SortColumn, options.order.SortDescending);
        if (options.format == cli::OutputFormat::Json)
            cli::WriteJson(groups, std::cout);
        else
            cli::WriteText(groups, std::cout);
    }
    std::cout.flush();
    return std::cout ? 0 : 1;
}
