#pragma once

namespace twinsift {

// The pages of DataNotebook, by index.
enum class Page { Criteria = 0, Scanning = 1, Results = 2, Report = 3 };

// The image buttons of the button row, as bits.
enum ButtonBit : unsigned {
    ScanNowBit = 1u << 0,
    BackBit = 1u << 1,
    StopBit = 1u << 2,
    DeleteBit = 1u << 3,
    FinishBit = 1u << 4,
};

// What the main window shows after each step of the work: the page, the buttons shown (all
// others hidden) and whether Delete takes clicks.
struct PageState {
    Page page;
    unsigned buttons;
    bool deleteEnabled = true;
    bool operator==(const PageState&) const = default;
};

// The steps after which the page and the buttons change.
enum class WindowEvent {
    FirstShown,
    ScanStarted,           // Scan Now pressed while something is ticked
    ScanEndedWithRows,     // finished or stopped, with at least one result row
    ScanEndedWithoutRows,
    DeletionRunning,       // deletion confirmed, while it runs
    DeletionEnded,
    BackPressed,
    FinishPressed,
};

// The page and button table: the one place that says what each step leaves on screen.
constexpr PageState PageStateAfter(WindowEvent event)
{
    switch (event) {
    case WindowEvent::FirstShown:
        return {Page::Criteria, ScanNowBit};
    case WindowEvent::ScanStarted:
        return {Page::Scanning, StopBit};
    case WindowEvent::ScanEndedWithRows:
        return {Page::Results, BackBit | DeleteBit};
    case WindowEvent::ScanEndedWithoutRows:
        return {Page::Report, FinishBit};
    case WindowEvent::DeletionRunning:
        return {Page::Results, BackBit | DeleteBit, false};
    case WindowEvent::DeletionEnded:
        return {Page::Report, FinishBit};
    case WindowEvent::BackPressed:
    case WindowEvent::FinishPressed:
        return {Page::Criteria, ScanNowBit};
    }
    return {Page::Criteria, ScanNowBit};
}

}  // namespace twinsift
