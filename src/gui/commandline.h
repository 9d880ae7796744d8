#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string_view>

namespace twinsift {

// The options the window program answers by itself, before any window or display exists:
// --help (or -h) prints a short usage, --version the version. Returns the exit status once one
// is answered; nothing when the window is to open (every other argument is the toolkit's).
std::optional<int> AnswerWithoutWindow(std::span<char* const> arguments, std::string_view version, std::ostream& out);

}  // namespace twinsift
