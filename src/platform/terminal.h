#pragma once

namespace twinsift {

// Ctrl-C for a command-line program that stops its work rather than dying: once this is called,
// the first SIGINT is only noted, for the program to poll with Interrupted(); a second one ends
// the program at once with status 130, as the shell reports a process ended by Ctrl-C.
void CatchInterrupts();
bool Interrupted();

// Whether standard error is a terminal, where a status line can be rewritten in place.
bool StandardErrorIsTerminal();

}  // namespace twinsift
