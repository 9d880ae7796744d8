#include "clioptions.h"
#include "clioutput.h"
#include "csvlist.h"
#include "linuxfilesystem.h"
#include "memorytuning.h"
#include "rows.h"
#include "scanner.h"

#include <iostream>
#include <vector>

int main(int argc, char** argv)
{
    using namespace twinsift;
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
            std::cerr << "twinsift-cli: no such folder: " << folder << '\n';
            return 2;
        }
    }

    ScanControl control;
    control.SetState(ScanState::Running);
    Scanner scanner(fs, options.criteria, control);
    for (const auto& folder : options.folders)
        scanner.ScanFolder(folder);
    ScanGroupList groups = scanner.Finish(GroupSelection::DuplicatesOnly);
    control.SetState(ScanState::Finished);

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
