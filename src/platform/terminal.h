#pragma once

#include <streambuf>
#include <string>

namespace twinsift {

// What a command-line program needs of the system besides the files it reads.

// Ctrl-C for a command-line program that stops its work rather than dying: once this is called,
// the first SIGINT is only noted, for the program to poll with Interrupted(); a second one ends
// the program at once with status 130, as the shell reports a process ended by Ctrl-C.
void CatchInterrupts();
bool Interrupted();

// Whether standard error is a terminal, where a status line can be rewritten in place.
bool StandardErrorIsTerminal();

// The current folder's full path; empty when the system cannot tell (it was removed, say).
std::string CurrentFolder();

// Standard output without a buffer of its own (the writers hand it whole pieces), keeping the
// reason the first write failed: a full disk, say, which a stream's state does not tell.
class StandardOutputBuffer final : public std::streambuf {
public:
    // The system's error number of the first write that failed; 0 while every byte went out.
    int Error() const { return m_error; }

protected:
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int_type overflow(int_type c) override;

private:
    int m_error = 0;
};

}  // namespace twinsift
