// The options the window program answers without opening a window.

#include "commandline.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace twinsift {
namespace {

// The status is optional: a value is the program's exit code, and none means that the window
// should open. "--versions" shows that an option must match in full, not just by its start.
TEST(CommandLine, HelpAndVersionAreAnsweredAndEverythingElseOpensTheWindow)
{
    struct Case {
        std::vector<std::string> arguments;  // after the program's name
        bool answered;
        std::string starts;  // how the output starts
    };
    const Case cases[] = {
        {{}, false, ""},
        {{"--version"}, true, "twinsift 2026.2\n"},
        {{"--help"}, true, "Usage: twinsift"},
        {{"-h"}, true, "Usage: twinsift"},
        {{"-platform", "offscreen", "--version"}, true, "twinsift 2026.2\n"},  // after the toolkit's own
        {{"-platform", "offscreen"}, false, ""},
        {{"--versions"}, false, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> texts{"twinsift"};
        texts.insert(texts.end(), c.arguments.begin(), c.arguments.end());
        // The pointers lead into the strings of texts, so that vector has to be complete first: a
        // later insertion could move the strings and leave the pointers dangling.
        std::vector<char*> argv;
        for (std::string& text : texts)
            argv.push_back(text.data());
        std::ostringstream out;
        const auto status = AnswerWithoutWindow(argv, "2026.2", out);
        const std::string label = c.arguments.empty() ? "(none)" : c.arguments.back();
        EXPECT_EQ(status.has_value(), c.answered) << label;
        if (c.answered) {
            EXPECT_EQ(*status, 0) << label;
        } else {
            // Needs a check of its own, because every string starts with the empty text and the
            // last check would let stray output pass.
            EXPECT_EQ(out.str(), "") << label;
        }
        EXPECT_TRUE(out.str().starts_with(c.starts)) << label << ": " << out.str();
    }
}

}  // namespace
}  // namespace twinsift
