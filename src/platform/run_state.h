// What the interrupt handling of both systems shares, written once: the
// state of a run, in fixed storage that a signal handler (POSIX) or the
// console's control thread (Windows) reads, the line an interrupt writes,
// the end of the out-of-memory report, the reading of a std::terminate and
// the characters of the temporaries' names. Only posix.cpp and windows.cpp
// include it; the rest of the program sees file_system.h.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vtcollect::run_state {

// Set once a run has claimed the directory, and once its files are in place.
extern volatile std::sig_atomic_t claimed;
extern volatile std::sig_atomic_t files_in_place;
// Set once the console has announced files as created (at a terminal).
extern volatile std::sig_atomic_t files_announced;
// Set once the run has ended the commit of a run cut off.
extern volatile std::sig_atomic_t commit_ended;
// Standard error is a terminal: the interrupt's line starts a line of its
// own, not after the question and the ^C the terminal shows (POSIX).
extern volatile std::sig_atomic_t error_at_terminal;

// The line an interrupt writes, CR LF included, as the state has it.
// Allocates nothing.
const char* interrupt_line();
// Writes the report of a lack of memory through `write`, without
// allocating: its line, and for a run that claimed the directory, its files
// not in place, the line that no file was changed (or, once it ended a
// cut-off commit, that its answers changed none).
void write_out_of_memory_report(void (*write)(const char* text, std::size_t size));
// Whether a std::terminate is the C++ runtime out of memory: no exception
// active, or a bad_alloc that got nowhere; else it is a fault.
bool terminate_for_memory();
// Six characters of a temporary's name from `random` (letters and digits).
std::string name_characters(std::uint64_t random);

}  // namespace vtcollect::run_state
