// What both systems' interrupt handling shares: the line an interrupt
// writes for each state of a run, the out-of-memory report, and the
// characters of a temporary's name.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/run_state.h"

namespace vtcollect::run_state_test {
namespace {

// Collects what run_state::write_out_of_memory_report hands to keep. It is at namespace scope
// because keep is a plain function and can capture nothing.
std::string written;
// Appends by size, so the text needs no terminating null and a report handed over in several
// pieces is joined in order.
void keep(const char* text, std::size_t size) { written.append(text, size); }

struct state_case {
  // Flags, 0 or 1, copied into the run_state variables before each check.
  int claimed, in_place, announced, ended;
  const char* interrupt;
  const char* out_of_memory_after;  // after "vtcollect: out of memory\r\n"
};

TEST(RunState, LinesOfEachState) {
  // Files in place outweigh the other flags: {1, 1, 1, 1} mentions neither the announcement nor
  // the ended commit. An announcement changes the interrupt line alone, so {1, 0, 0, 0} and {1, 0,
  // 1, 0} share one out-of-memory text.
  const state_case cases[] = {
      {0, 0, 0, 0, "vtcollect: interrupted; no file was changed\r\n", ""},
      {1, 0, 0, 0, "vtcollect: interrupted; no file was changed\r\n",
       "vtcollect: no file was changed\r\n"},
      {1, 0, 1, 0,
       "vtcollect: interrupted; the files announced above were not written; no file was "
       "changed\r\n",
       "vtcollect: no file was changed\r\n"},
      {1, 0, 0, 1,
       "vtcollect: interrupted; no file was changed by this run's answers; the commit of a run "
       "cut off was ended before its first question\r\n",
       "vtcollect: no file was changed by this run's answers; the commit of a run cut off was "
       "ended before its first question\r\n"},
      {1, 0, 1, 1,
       "vtcollect: interrupted; the files announced above were not written; the commit of a run "
       "cut off was ended before its first question\r\n",
       "vtcollect: no file was changed by this run's answers; the commit of a run cut off was "
       "ended before its first question\r\n"},
      {1, 1, 1, 1, "vtcollect: interrupted; the files of the run were already in place\r\n", ""},
  };
  for (const state_case& c : cases) {
    run_state::claimed = c.claimed;
    run_state::files_in_place = c.in_place;
    run_state::files_announced = c.announced;
    run_state::commit_ended = c.ended;
    EXPECT_STREQ(run_state::interrupt_line(), c.interrupt);
    // Without this, the second case would be compared with two reports run together.
    written.clear();
    run_state::write_out_of_memory_report(keep);
    EXPECT_EQ(written, std::string("vtcollect: out of memory\r\n") + c.out_of_memory_after);
  }
  // The flags outlive the test, so they go back to the unclaimed state for whatever runs next in
  // this process.
  run_state::claimed = 0;
  run_state::files_in_place = 0;
  run_state::files_announced = 0;
  run_state::commit_ended = 0;
}

TEST(RunState, NameCharacters) {
  EXPECT_EQ(run_state::name_characters(0), "AAAAAA");
  // 61 is the last of the 62 characters; 62 carries into the second.
  EXPECT_EQ(run_state::name_characters(61), "9AAAAA");
  // The lowest digit comes first: 62 = 0 + 1 * 62 gives 'A', then 'B'.
  EXPECT_EQ(run_state::name_characters(62), "ABAAAA");
  std::set<std::string> seen;
  // The product wraps modulo 2^64; as the multiplier is odd, the 1000 inputs stay distinct, and a
  // smaller set would mean two shared a name.
  for (std::uint64_t r = 0; r < 1000; ++r) seen.insert(run_state::name_characters(r * 0x9E3779B97F4A7C15ull));
  EXPECT_EQ(seen.size(), 1000u);
}

}  // namespace
}  // namespace vtcollect::run_state_test
