/*
 * Holds the flags of a run and turns them into the text that a run cut short leaves behind. The
 * mark functions only raise a flag to 1; interrupt_line() and write_out_of_memory_report() read
 * the flags and choose among fixed strings, so neither needs the heap. Files in place outrank an
 * ended commit, which outranks announced files.
 */
#include "platform/run_state.h"

#include <exception>
#include <new>

#include "platform/file_system.h"

namespace vtcollect::run_state {

volatile std::sig_atomic_t claimed = 0;
volatile std::sig_atomic_t files_in_place = 0;
volatile std::sig_atomic_t files_announced = 0;
volatile std::sig_atomic_t commit_ended = 0;
volatile std::sig_atomic_t error_at_terminal = 0;

namespace {

constexpr char changed_nothing[] = "vtcollect: interrupted; no file was changed\r\n";
constexpr char announced_not_written[] =
    "vtcollect: interrupted; the files announced above were not written; no file was "
    "changed\r\n";
// The last line of a run that ended a cut-off commit and then ran out of
// memory: some names did change.
constexpr char ended_a_commit_line[] =
    "vtcollect: no file was changed by this run's answers; the commit of a run cut off was "
    "ended before its first question\r\n";
constexpr char after_the_files[] =
    "vtcollect: interrupted; the files of the run were already in place\r\n";

}  // namespace

const char* interrupt_line() {
  if (files_in_place != 0) return after_the_files;
  if (commit_ended != 0) {
    return files_announced != 0 ? interrupted_announced_after_ending_a_commit
                                : interrupted_after_ending_a_commit;
  }
  return files_announced != 0 ? announced_not_written : changed_nothing;
}

void write_out_of_memory_report(void (*write)(const char* text, std::size_t size)) {
  // sizeof counts the closing NUL of the array, so one is taken off; a pointer here would give the
  // wrong size.
  write(out_of_memory_line, sizeof out_of_memory_line - 1);
  if (claimed == 0 || files_in_place != 0) return;
  if (commit_ended != 0) {
    write(ended_a_commit_line, sizeof ended_a_commit_line - 1);
  } else {
    write(no_file_was_changed, sizeof no_file_was_changed - 1);
    // ended_a_commit_line carries its own CR LF; this text gets it here.
    write("\r\n", 2);
  }
}

bool terminate_for_memory() {
  if (const std::exception_ptr active = std::current_exception()) {
    try {
      // An exception_ptr does not show its type, so it is thrown again and sorted by the handlers;
      // both return, so nothing escapes.
      std::rethrow_exception(active);
    } catch (const std::bad_alloc&) {
      return true;
    } catch (...) {
      return false;
    }
  }
  return true;
}

std::string name_characters(std::uint64_t random) {
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string part;
  for (int i = 0; i < 6; ++i) {
    // Takes base-62 digits, lowest first: 63 gives B, B, then four times A.
    part += alphabet[random % (sizeof alphabet - 1)];
    random /= sizeof alphabet - 1;
  }
  return part;
}

}  // namespace vtcollect::run_state

namespace vtcollect {

void mark_files_in_place() { run_state::files_in_place = 1; }
void mark_files_announced() { run_state::files_announced = 1; }
void mark_commit_ended() { run_state::commit_ended = 1; }

}  // namespace vtcollect
