// The record of a commit and the decision of the next run: a record is read
// only when whole and naming nothing but the run's own files, and what the
// recovery does follows from the record and what the names hold, checked
// by identity and owner.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "files/commit_record.h"

namespace vtcollect::commit_record_test {
namespace {

// nkcd.cmd had an earlier file (identity 17, kept at a backup); TK_input
// had none. Each file with its birth in nanoseconds.
const std::vector<commit_entry> two_files = {
    {"nkcd.cmd.vtcollect-Ab12Cd", "nkcd.cmd", 42, 1000, "nkcd.cmd.vtcollect-Ef34Gh", 17,
     1765000000123456789u, 1700000000000000001u},
    {"TK_input.vtcollect-Xy56Zw", "TK_input", 7, 1000, "", 0, 1765000000987654321u, 0},
};

// The bytes before the end line, and its checksum, worked out apart from
// the program (FNV-1a, 64 bits, of those bytes).
const std::string body =
    "vtcollect commit 3\n"
    "runner 1000\n"
    "42 nkcd.cmd.vtcollect-Ab12Cd nkcd.cmd 1000 nkcd.cmd.vtcollect-Ef34Gh 17 "
    "1765000000123456789 1700000000000000001\n"
    "7 TK_input.vtcollect-Xy56Zw TK_input 1000 - 0 1765000000987654321 0\n";
const std::string whole_text = body + "end 5b495c47e1f51d41\n";

// The same files as a record of the version before, which kept no births.
const std::string whole_text_2 =
    "vtcollect commit 2\n"
    "runner 1000\n"
    "42 nkcd.cmd.vtcollect-Ab12Cd nkcd.cmd 1000 nkcd.cmd.vtcollect-Ef34Gh 17\n"
    "7 TK_input.vtcollect-Xy56Zw TK_input 1000 - 0\n"
    "end c29458749093be59\n";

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
  // A record left by the version before: the same files, births unknown.
  const parsed_record earlier = parse_record(whole_text_2 + undo_mark);
  ASSERT_TRUE(earlier.whole) << earlier.damage;
  ASSERT_EQ(earlier.entries.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    commit_entry without_births = two_files[i];
    without_births.born = without_births.backup_born = 0;
    EXPECT_EQ(earlier.entries[i], without_births);
  }
  EXPECT_TRUE(earlier.undo);
  // Each version's lines under its own header only.
  std::string mixed = whole_text_2;
  mixed.replace(0, 19, "vtcollect commit 3\n");
  EXPECT_FALSE(parse_record(mixed).whole);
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
      {"TK_nprocess_out.buf.vtcollect-0aZ000", true},
      {".vtcollect-commit.vtcollect-Ab12Cd", true},
      // The operator's own files, whatever they look like, are no run's:
      // a run's six characters hold a capital, a small letter and a digit.
      {"nkcd.cmd.vtcollect-backup", false},
      {"manip.kccd.vtcollect-Backup", false},
      {"TK_input.vtcollect-old001", false},
      {"TK_input.vtcollect-OLD001", false},
      {"TK_nprocess_out.buf.vtcollect-000000", false},
      {".vtcollect-commit.vtcollect-AbCdEf", false},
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
  // A file of the record's by its number, born when the record says.
  auto file = [](std::uint64_t identity, std::uint32_t owner = 1000) {
    const std::uint64_t born = identity == 42   ? two_files[0].born
                               : identity == 17 ? two_files[0].backup_born
                               : identity == 7  ? two_files[1].born
                                                : 1765000001000000000u;
    return seen_file{true, true, identity, owner, born};
  };
  const seen_file earlier = file(17, 0);  // the earlier nkcd.cmd, another account's
  const seen_file new_nkcd = file(42), new_input = file(7), stranger = file(99);
  const seen_file link_to_new{true, false, 42, 1000, two_files[0].born};
  // The number of a file removed, given to a file made later.
  auto reborn = [](seen_file f) {
    f.born += 1000;
    return f;
  };
  // A symbolic link at nkcd.cmd before the run: its second name is the backup.
  seen_file earlier_link = earlier;
  earlier_link.regular = false;
  auto unknown = [](int error) {
    seen_file f;
    f.error = error;
    return f;
  };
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
      {"a new file removed after its rename", false,
       {absent, absent, earlier}, {new_input, absent, absent}, recovery::undo},
      {"a new file removed after every rename", false,
       {absent, new_nkcd, earlier}, {absent, absent, absent}, recovery::undo},
      {"the number of a new file at its temporary given to another", false,
       {reborn(new_nkcd), earlier, earlier}, {new_input, absent, absent}, recovery::undo},
      {"the number of a new file at its target given to another", false,
       {absent, reborn(new_nkcd), earlier}, {absent, new_input, absent}, recovery::stuck},
      {"the number of the earlier file given to another", true,
       {absent, new_nkcd, reborn(earlier)}, {absent, new_input, absent}, recovery::stuck},
      {"the earlier file a link, cut off before the first rename", false,
       {new_nkcd, earlier_link, earlier_link}, {new_input, absent, absent}, recovery::finish},
      {"the earlier file a link, undone", true,
       {absent, new_nkcd, earlier_link}, {absent, new_input, absent}, recovery::undo},
      {"a target that cannot be looked at", false,
       {absent, new_nkcd, earlier}, {new_input, unknown(EIO), absent}, recovery::stuck},
      {"a temporary that cannot be looked at", false,
       {unknown(EACCES), earlier, earlier}, {new_input, absent, absent}, recovery::stuck},
      {"a backup that cannot be looked at", true,
       {absent, new_nkcd, unknown(EIO)}, {absent, new_input, absent}, recovery::stuck},
  };
  for (const decision_case& c : cases) {
    parsed_record record = parse_record(whole_text + (c.undo ? undo_mark : ""));
    ASSERT_TRUE(record.whole);
    const recovery_plan plan = decide_recovery(record, {c.nkcd, c.input});
    EXPECT_EQ(plan.what, c.expected) << c.what;
    EXPECT_EQ(plan.reasons.empty(), c.expected != recovery::stuck) << c.what;
  }
  // What cannot be looked at is named with the system's reason.
  const recovery_plan unseen = decide_recovery(
      parse_record(whole_text), {{absent, new_nkcd, earlier}, {new_input, unknown(EIO), absent}});
  EXPECT_EQ(unseen.reasons, std::vector<std::string>{"TK_input cannot be looked at: " +
                                                     std::string(std::strerror(EIO))});
  // A record that could not be read decides nothing.
  EXPECT_EQ(decide_recovery(parse_record(body), {}).what, recovery::stuck);
}

}  // namespace
}  // namespace vtcollect::commit_record_test
