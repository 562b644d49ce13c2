// The record of a commit and the decision of the next run: a record is read
// only when whole and naming nothing but the run's own files, and what the
// recovery does follows from the record and what the names hold, checked
// by identity and owner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/commit_record.h"

namespace vtcollect::commit_record_test {
namespace {

// nkcd.cmd had an earlier file (identity 17, kept at a backup); TK_input
// had none.
const std::vector<commit_entry> two_files = {
    {"nkcd.cmd.vtcollect-Ab12Cd", "nkcd.cmd", 42, 1000, "nkcd.cmd.vtcollect-Ef34Gh", 17},
    {"TK_input.vtcollect-Xy56Zw", "TK_input", 7, 1000, "", 0},
};

// The bytes before the end line, and its checksum, worked out apart from
// the program (FNV-1a, 64 bits, of those bytes).
const std::string body =
    "vtcollect commit 2\n"
    "runner 1000\n"
    "42 nkcd.cmd.vtcollect-Ab12Cd nkcd.cmd 1000 nkcd.cmd.vtcollect-Ef34Gh 17\n"
    "7 TK_input.vtcollect-Xy56Zw TK_input 1000 - 0\n";
const std::string whole_text = body + "end c29458749093be59\n";

TEST(CommitRecord, TextAndReadingBack) {
  EXPECT_EQ(record_text(1000, two_files), whole_text);
  const parsed_record r = parse_record(whole_text);
  ASSERT_TRUE(r.whole) << r.damage;
  EXPECT_EQ(r.runner, 1000u);
  EXPECT_EQ(r.entries, two_files);
  EXPECT_FALSE(r.undo);
  const parsed_record undone = parse_record(whole_text + undo_mark);
  ASSERT_TRUE(undone.whole) << undone.damage;
  EXPECT_TRUE(undone.undo);
}

// A record cut short anywhere, or with any one byte changed, is never read
// as whole: it moves nothing.
TEST(CommitRecord, EveryCutAndEveryChangedByteIsDamage) {
  const std::string text = whole_text + undo_mark;
  for (std::size_t n = 0; n < text.size(); ++n) {
    if (n == whole_text.size()) continue;  // the record before its undo mark
    EXPECT_FALSE(parse_record(text.substr(0, n)).whole) << "cut to " << n << " bytes";
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    for (const char c : {'0', '7', 'a', ' ', '\n', 'X', '\0'}) {
      if (text[i] == c) continue;
      std::string changed = text;
      changed[i] = c;
      EXPECT_FALSE(parse_record(changed).whole) << "byte " << i << " made '" << c << "'";
    }
  }
}

// Records whose checksum is right but which name what a run never writes:
// damaged all the same, with the reason the diagnostic gives.
TEST(CommitRecord, RecordsThatNameOtherFiles) {
  struct damaged_case {
    const char* what;
    std::vector<commit_entry> entries;
    const char* damage;
  };
  const damaged_case cases[] = {
      {"a file of the operator's", {{"keep.dat.vtcollect-Ab12Cd", "keep.dat", 42, 0, "", 0}},
       "line 3 names a file that is not one of a run's"},
      {"a path", {{"../nkcd.cmd.vtcollect-Ab12Cd", "../nkcd.cmd", 42, 0, "", 0}},
       "line 3 names a file that is not one of a run's"},
      {"a temporary of another name",
       {{"manip.kccd.vtcollect-Ab12Cd", "nkcd.cmd", 42, 0, "", 0}},
       "line 3 names a file that is not one of a run's"},
      {"a backup of another name",
       {{"nkcd.cmd.vtcollect-Ab12Cd", "nkcd.cmd", 42, 0, "TK_input.vtcollect-Ab12Cd", 9}},
       "line 3 names a file that is not one of a run's"},
      {"the backup at the temporary",
       {{"nkcd.cmd.vtcollect-Ab12Cd", "nkcd.cmd", 42, 0, "nkcd.cmd.vtcollect-Ab12Cd", 9}},
       "line 3 names a file that is not one of a run's"},
      {"a target twice",
       {two_files[0], {"nkcd.cmd.vtcollect-Zz12Cd", "nkcd.cmd", 43, 0, "", 0}},
       "line 4 names a file that is not one of a run's"},
      {"no identity", {{"nkcd.cmd.vtcollect-Ab12Cd", "nkcd.cmd", 0, 0, "", 0}},
       "line 3 names a file that is not one of a run's"},
      {"a backup without identity",
       {{"nkcd.cmd.vtcollect-Ab12Cd", "nkcd.cmd", 42, 0, "nkcd.cmd.vtcollect-Ef34Gh", 0}},
       "line 3 names a file that is not one of a run's"},
      {"no file", {}, "it names no file"},
  };
  for (const damaged_case& c : cases) {
    const parsed_record r = parse_record(record_text(0, c.entries));
    EXPECT_FALSE(r.whole) << c.what;
    EXPECT_EQ(r.damage, c.damage) << c.what;
    EXPECT_TRUE(r.entries.empty()) << c.what;
  }
  struct text_case {
    std::string text;
    const char* damage;
  };
  const text_case texts[] = {
      {"", "its first line is not that of a record"},
      {"vtcollect commit\n7 TK_input.vtcollect-Xy56Zw TK_input -\nend\n",
       "its first line is not that of a record"},
      {"vtcollect commit 2\nend 0\n", "line 2 does not name the account that wrote it"},
      {whole_text + "undo\nundo\n", "it goes on after its last line"},
      {whole_text + std::string(100000, 'x'), "it goes on after its last line"},
      {body, "it ends before its last line"},
      {body + "end", "it ends within a line"},
  };
  for (const text_case& c : texts) EXPECT_EQ(parse_record(c.text).damage, c.damage) << c.text;
}

TEST(CommitRecord, LeftoverNames) {
  struct name_case {
    const char* name;
    bool leftover;
  };
  const name_case cases[] = {
      {"nkcd.cmd.vtcollect-Ab12Cd", true},
      {"TK_nprocess_out.buf.vtcollect-000000", true},
      {".vtcollect-commit.vtcollect-Ab12Cd", true},
      // The operator's own files, whatever they look like, are no run's.
      {"results.vtcollect-backup", false},
      {"data.vtcollect-v2beta", false},
      {"keep.dat.vtcollect-Ab12Cd", false},
      {"vtcollect-probe.vtcollect-Ab12Cd", false},
      {"nkcd.cmd", false},
      {".vtcollect-commit", false},
      {"nkcd.cmd.vtcollect-Ab12C", false},
      {"nkcd.cmd.vtcollect-Ab12Cde", false},
      {"nkcd.cmd.vtcollect-Ab.2Cd", false},
      {"xnkcd.cmd.vtcollect-Ab12Cd", false},
  };
  for (const name_case& c : cases) EXPECT_EQ(is_leftover_name(c.name), c.leftover) << c.name;
}

// What the names of the record above hold, and what the next run does.
TEST(CommitRecord, DecisionOfTheNextRun) {
  const seen_file absent{};
  auto file = [](std::uint64_t identity, std::uint32_t owner = 1000) {
    return seen_file{true, true, identity, owner};
  };
  const seen_file earlier = file(17, 0);  // the earlier nkcd.cmd, another account's
  const seen_file new_nkcd = file(42), new_input = file(7), stranger = file(99);
  const seen_file link_to_new{true, false, 42, 1000};
  struct decision_case {
    const char* what;
    bool undo;
    seen_entry nkcd, input;  // temporary, target, backup
    recovery expected;
  };
  const decision_case cases[] = {
      {"cut off before the first rename", false,
       {new_nkcd, earlier, earlier}, {new_input, absent, absent}, recovery::finish},
      {"cut off after the first rename", false,
       {absent, new_nkcd, earlier}, {new_input, absent, absent}, recovery::finish},
      {"cut off after the last rename", false,
       {absent, new_nkcd, earlier}, {absent, new_input, absent}, recovery::clear},
      {"the backup already gone", false,
       {absent, new_nkcd, absent}, {absent, new_input, absent}, recovery::clear},
      {"a new file lost", false,
       {absent, new_nkcd, earlier}, {absent, absent, absent}, recovery::undo},
      {"another file at a temporary", false,
       {file(43), earlier, earlier}, {new_input, absent, absent}, recovery::undo},
      {"the temporary of another owner", false,
       {file(42, 1), earlier, earlier}, {new_input, absent, absent}, recovery::undo},
      {"a link at a temporary", false,
       {link_to_new, earlier, earlier}, {new_input, absent, absent}, recovery::undo},
      {"undo, every new file there", true,
       {absent, new_nkcd, earlier}, {new_input, absent, absent}, recovery::undo},
      {"undo, partly put back", true,
       {absent, earlier, absent}, {absent, new_input, absent}, recovery::undo},
      {"undo, the earlier file nowhere", true,
       {absent, new_nkcd, absent}, {absent, absent, absent}, recovery::stuck},
      {"a stranger at a target to be replaced", false,
       {new_nkcd, stranger, earlier}, {new_input, absent, absent}, recovery::stuck},
      {"a stranger where no file was", true,
       {absent, new_nkcd, earlier}, {absent, stranger, absent}, recovery::stuck},
  };
  for (const decision_case& c : cases) {
    parsed_record record = parse_record(whole_text + (c.undo ? undo_mark : ""));
    ASSERT_TRUE(record.whole);
    const recovery_plan plan = decide_recovery(record, {c.nkcd, c.input});
    EXPECT_EQ(plan.what, c.expected) << c.what;
    EXPECT_EQ(plan.reasons.empty(), c.expected != recovery::stuck) << c.what;
  }
  // A record that could not be read decides nothing.
  EXPECT_EQ(decide_recovery(parse_record(body), {}).what, recovery::stuck);
}

}  // namespace
}  // namespace vtcollect::commit_record_test
