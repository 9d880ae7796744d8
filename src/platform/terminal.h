#pragma once

#include <chrono>
#include <streambuf>
#include <string>

namespace twinsift {

// What a command-line program needs of the system besides the files it reads.

// Ctrl-C for a command-line program that stops its work rather than dying: once this is called,
// the first SIGINT is only noted, for the program to poll with Interrupted(); a second one ends
// the program at once with status 130, as the shell reports a process ended by Ctrl-C.
void CatchInterrupts();
bool Interrupted();

// Waiting for an interrupt without looking again and again. Every interrupt and every
// WakeInterruptWaiters() moves a count on: WaitForInterrupt(ticket, limit) returns once the count
// is no longer `ticket` (taken with InterruptTicket() before the caller looked at what it waits
// for, so that nothing that came since is missed), or when `limit` passed.
unsigned InterruptTicket();
void WaitForInterrupt(unsigned ticket, std::chrono::milliseconds limit);
void WakeInterruptWaiters();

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
