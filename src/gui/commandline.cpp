/*
 * Walks the arguments in order and lets the first one it knows decide: the answer goes to the
 * caller's stream and the result is 0. Arguments it does not know are passed over without an
 * error.
 */
#include "commandline.h"

namespace twinsift {

std::optional<int> AnswerWithoutWindow(std::span<char* const> arguments, std::string_view version, std::ostream& out)
{
    // Entry 0 is the program's own name; a null entry ends the walk early.
    for (std::size_t i = 1; i < arguments.size() && arguments[i]; ++i) {
        const std::string_view argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            out << "Usage: twinsift [--help | --version]\n"
                   "Opens Twinsift, the window that finds files of identical content in the folders you\n"
                   "tick and moves the surplus copies to the trash.\n"
                   "\n"
                   "  -h, --help   print this help and exit\n"
                   "  --version    print the version and exit\n"
                   "\n"
                   "twinsift-cli runs the same search from the command line. See twinsift(1).\n";
            return 0;
        }
        if (argument == "--version") {
            out << "twinsift " << version << '\n';
            return 0;
        }
    }
    // With "--version --help" only the version is printed.
    return std::nullopt;
}

}  // namespace twinsift
