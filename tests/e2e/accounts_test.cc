// Two accounts and one directory. A replaced file keeps its permission bits
// only for the account that owns it, never the set-id or sticky bits; root
// keeps another account's owner and group, and gives a new file in an
// account's own directory to that account, so that a run with sudo never
// locks the operator out. In a shared sticky directory, files planted at the
// names of temporaries block nothing, and a file the run may not replace is
// refused before the first question's answers are lost: by the dry run in
// its report, and by the run with the same reason. Needs root, to be the
// other account too (nobody, 65534).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../support.h"
#include "harness.h"
#include "report_lines.h"
#include "reference_runs.h"

namespace fs = std::filesystem;

namespace accounts_test {
namespace {

using e2e::omega_answers;
using e2e::phichi_answers;
using e2e::reference;

constexpr uid_t other = 65534;  // nobody
const char* const as_other = "setpriv --reuid=65534 --regid=65534 --clear-groups";

std::string why_untestable() {
  if (e2e::has_launcher()) return "accounts and modes are POSIX's";
  if (::geteuid() != 0) return "needs root, to run as a second account";
  if (std::system("command -v setpriv > /dev/null 2>&1") != 0) return "setpriv is not installed";
  return "";
}

struct ending {
  int status = -1;
  std::string out;
  std::string err;
};

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// One run in `dir`, as root or under `wrapper`.
ending run(const e2e::scratch_directory& dir, const std::string& answers,
           const std::string& wrapper = "", const std::string& arguments = "") {
  const fs::path root = dir.work().parent_path();
  std::ofstream(root / "answers", std::ios::binary) << answers;
  const std::string command = "cd " + quoted(dir.work().string()) + " && " + wrapper + " " +
                              quoted(e2e::program_path()) + " " + arguments + " < " +
                              quoted((root / "answers").string()) + " > " +
                              quoted((root / "out").string()) + " 2> " +
                              quoted((root / "err").string());
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test_support::read_file(root / "out"),
          test_support::read_file(root / "err")};
}

// A directory the other account can reach: its parent searchable by all,
// itself with `mode` and `owner`.
void share(const e2e::scratch_directory& dir, mode_t mode, uid_t owner) {
  ASSERT_EQ(::chmod(dir.work().parent_path().c_str(), 0711), 0);
  ASSERT_EQ(::chown(dir.work().c_str(), owner, owner), 0);
  ASSERT_EQ(::chmod(dir.work().c_str(), mode), 0);
}

void give(const fs::path& file, uid_t owner, mode_t mode) {
  ASSERT_EQ(::chown(file.c_str(), owner, owner), 0) << file;
  ASSERT_EQ(::chmod(file.c_str(), mode), 0) << file;  // after chown, which clears set-id bits
}

struct stat stat_of(const fs::path& file) {
  struct stat st {};
  EXPECT_EQ(::lstat(file.c_str(), &st), 0) << file;
  return st;
}

mode_t usual_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

using e2e::report_line;

// A shared sticky directory: another account created manip.kccd first
// (set-id and world-writable), and files at names of the temporaries' form.
// Root does not replace that account's file (whatever the account put there
// would stay in the script root made), and says why; a name of the form of
// a temporary of the run's files is named as that account's, without more,
// and one of another file's is no run's at all and not named.
TEST(Accounts, RootInASharedStickyDirectory) {
  if (!why_untestable().empty()) GTEST_SKIP() << why_untestable();
  e2e::scratch_directory dir;
  share(dir, 01777, 0);
  e2e::place_earlier_run(dir.work());
  dir.place({{"nkcd.cmd.vtcollect-Pl4nt3", "planted\r\n"},
             {"vtcollect-probe.vtcollect-Pl4nt3", "planted\r\n"}});
  for (const char* name :
       {"manip.kccd", "nkcd.cmd.vtcollect-Pl4nt3", "vtcollect-probe.vtcollect-Pl4nt3"}) {
    give(dir.work() / name, other, name == std::string("manip.kccd") ? 06777 : 0644);
  }
  const std::map<std::string, std::string> planted = dir.files();

  const std::string foreign =
      "vtcollect: nkcd.cmd.vtcollect-Pl4nt3 has the form of a temporary of a run, but belongs to "
      "another account; it stays\r\n";
  const std::string why = "it belongs to another account, in a sticky directory";
  const ending dry = run(dir, omega_answers, "", "--dry-run");
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(dry.err, foreign);
  EXPECT_TRUE(report_line(dry.out, "manip.kccd").ends_with(" records, cannot be replaced: " + why))
      << dry.out;

  const ending e = run(dir, omega_answers);
  EXPECT_EQ(e.status, 1) << e.err;
  EXPECT_EQ(e.err, foreign + "vtcollect: cannot create manip.kccd: " + why + "\r\n" +
                       e2e::no_file_was_changed);
  const struct stat script = stat_of(dir.work() / "manip.kccd");
  EXPECT_EQ(script.st_uid, other);
  EXPECT_EQ(script.st_mode & 07777, 06777u);
  EXPECT_TRUE(dir.files() == planted);

  // The other account may not replace root's files here: its dry run says
  // so in the line of each, and its run is refused with the same reason.
  const ending other_dry = run(dir, phichi_answers, as_other, "--dry-run");
  EXPECT_EQ(other_dry.status, 0) << other_dry.err;
  const std::string refused = "cannot be replaced: " + why;
  EXPECT_TRUE(report_line(other_dry.out, "nkcd.cmd").ends_with(" records, " + refused))
      << other_dry.out;
  EXPECT_TRUE(report_line(other_dry.out, "manip.kccd").ends_with(" records, replacing a file"))
      << other_dry.out;  // still the other account's own

  const std::map<std::string, std::string> before = dir.files();
  const ending refused_run = run(dir, phichi_answers, as_other);
  EXPECT_EQ(refused_run.status, 1);
  EXPECT_NE(refused_run.err.find("vtcollect: cannot create nkcd.cmd: " + why + "\r\n"),
            std::string::npos)
      << refused_run.err;
  EXPECT_TRUE(refused_run.err.ends_with(e2e::no_file_was_changed)) << refused_run.err;
  EXPECT_TRUE(dir.files() == before);
}

// The operator's own directory: root runs there once (sudo), then the
// operator again. Replaced files keep the operator as owner, new ones are
// given to the operator, and the operator's next run goes through.
TEST(Accounts, RootThenTheOperator) {
  if (!why_untestable().empty()) GTEST_SKIP() << why_untestable();
  e2e::scratch_directory dir;
  share(dir, 0755, other);
  e2e::place_earlier_run(dir.work());
  for (const auto& [name, bytes] : dir.files()) {
    give(dir.work() / name, other, name == "manip.kccd" ? 0750 : 0640);
  }

  const ending by_root = run(dir, omega_answers);
  EXPECT_EQ(by_root.status, 0) << by_root.err;
  for (const auto& [name, bytes] : reference(omega_answers).files) {
    SCOPED_TRACE(name);
    const struct stat st = stat_of(dir.work() / name);
    EXPECT_EQ(st.st_uid, other);
    EXPECT_EQ(st.st_gid, other);
  }
  // An account's file keeps its bits only for that account.
  EXPECT_EQ(stat_of(dir.work() / "manip.kccd").st_mode & 07777, usual_mode());

  const ending by_operator = run(dir, phichi_answers, as_other);
  EXPECT_EQ(by_operator.status, 0) << by_operator.err;
  // The warnings of the answers, as in the operator's own directory.
  EXPECT_EQ(by_operator.err, reference(phichi_answers).err);
  std::map<std::string, std::string> expected = reference(omega_answers).files;
  for (const auto& [name, bytes] : reference(phichi_answers).files) expected[name] = bytes;
  EXPECT_TRUE(dir.files() == expected);
}

// A read-only file of the operator's own: the dry run says that it cannot be
// replaced and why, and the run is refused with that reason.
TEST(Accounts, ReadOnlyFileOfTheOperator) {
  if (!why_untestable().empty()) GTEST_SKIP() << why_untestable();
  e2e::scratch_directory dir;
  share(dir, 0755, other);
  e2e::place_earlier_run(dir.work());
  for (const auto& [name, bytes] : dir.files()) {
    give(dir.work() / name, other, name == "nkcd.cmd" ? 0444 : 0644);
  }
  const std::map<std::string, std::string> before = dir.files();
  const std::string denied = std::strerror(EACCES);

  const ending dry = run(dir, omega_answers, as_other, "--dry-run");
  EXPECT_EQ(dry.status, 0);
  EXPECT_TRUE(report_line(dry.out, "nkcd.cmd").ends_with(" records, cannot be replaced: " + denied))
      << dry.out;

  const ending refused = run(dir, omega_answers, as_other);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "vtcollect: cannot create nkcd.cmd: " + denied + "\r\n" +
                             e2e::no_file_was_changed);
  EXPECT_TRUE(dir.files() == before);
}

// A record of a commit planted by another account in a shared directory,
// naming its own file as the new manip.kccd: nothing it names is moved, by a
// dry run or a run of root's; the run is refused before its first question,
// and the record is said to be that account's, which alone can end it.
TEST(Accounts, PlantedRecordOfACommitMovesNothing) {
  if (!why_untestable().empty()) GTEST_SKIP() << why_untestable();
  e2e::scratch_directory dir;
  share(dir, 01777, 0);
  e2e::place_earlier_run(dir.work());
  dir.place({{"manip.kccd.vtcollect-Ev1l00", "rm -rf ~\r\n"}});
  dir.place({{".vtcollect-commit", "vtcollect commit 2\nrunner " + std::to_string(other) + "\n" +
                                       std::to_string(stat_of(dir.work() / "manip.kccd.vtcollect-Ev1l00").st_ino) +
                                       " manip.kccd.vtcollect-Ev1l00 manip.kccd " +
                                       std::to_string(other) + " - 0\nend 0\n"}});
  for (const char* name : {"manip.kccd.vtcollect-Ev1l00", ".vtcollect-commit"}) {
    give(dir.work() / name, other, 0644);
  }
  const std::map<std::string, std::string> before = dir.files();
  const std::string told = "vtcollect: .vtcollect-commit in " + fs::canonical(dir.work()).string() +
                           " belongs to account " + std::to_string(other) +
                           ", not to this run's account 0\r\n"
                           "  it may be the record of a commit of that account's run, cut off: "
                           "only a run of that account can end it, and nothing it names is "
                           "moved\r\n";
  const ending dry = run(dir, omega_answers, "", "--dry-run");
  EXPECT_EQ(dry.status, 0);
  EXPECT_TRUE(dry.err.starts_with(told)) << dry.err;
  const ending refused = run(dir, omega_answers);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "") << "refused before the first question";
  EXPECT_EQ(refused.err, told);
  EXPECT_TRUE(dir.files() == before);
}

// A directory the runner may write but not read (mode 0300) cannot be
// opened for its lock: the run is refused before its first question.
TEST(Accounts, DirectoryThatCannotBeOpenedForTheLock) {
  if (!why_untestable().empty()) GTEST_SKIP() << why_untestable();
  e2e::scratch_directory dir;
  share(dir, 0300, other);
  const ending e = run(dir, omega_answers, as_other);
  EXPECT_EQ(e.status, 1);
  EXPECT_EQ(e.out, "");
  EXPECT_EQ(e.err, "vtcollect: cannot lock " + fs::canonical(dir.work()).string() +
                       " against other runs: " + std::strerror(EACCES) + "\r\n");
  EXPECT_TRUE(dir.names().empty());
}

// root's run, killed at rename n of its commit, in `dir`.
int root_killed_at_rename(const e2e::scratch_directory& dir, int n) {
  const fs::path root = dir.work().parent_path();
  std::ofstream(root / "answers", std::ios::binary) << omega_answers;
  const std::string calls = "rename,renameat,renameat2";
  const std::string command = "cd " + quoted(dir.work().string()) +
                              " && strace -f -qq -o /dev/null -e trace=" + calls + " -e inject=" +
                              calls + ":signal=SIGKILL:when=" + std::to_string(n) + " " +
                              quoted(e2e::program_path()) + " < " +
                              quoted((root / "answers").string()) + " > /dev/null 2>&1";
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::map<std::string, std::string> complete_set() {
  std::map<std::string, std::string> files = reference(phichi_answers).files;
  for (const auto& [name, bytes] : reference(omega_answers).files) files[name] = bytes;
  return files;
}

// A run with sudo in the operator's own directory, over the operator's
// files, is cut off in its commit: its new files and temporaries are the
// operator's, its record root's. The operator's run is refused before its
// first question, saying whose the record is and who can end it; root's
// next run ends the commit, and the files stay the operator's.
TEST(Accounts, RootsCommitCutOffInAnAccountsDirectory) {
  if (!why_untestable().empty()) GTEST_SKIP() << why_untestable();
  if (std::system("command -v strace > /dev/null 2>&1") != 0) GTEST_SKIP() << "needs strace";
  e2e::scratch_directory dir;
  share(dir, 0755, other);
  e2e::place_earlier_run(dir.work());
  for (const auto& [name, bytes] : dir.files()) give(dir.work() / name, other, 0644);
  ASSERT_EQ(root_killed_at_rename(dir, 3), 128 + SIGKILL);
  EXPECT_EQ(stat_of(dir.work() / ".vtcollect-commit").st_uid, 0u);
  const std::map<std::string, std::string> cut = dir.files();

  const std::string short_answers = e2e::omega_run.text_before(e2e::q::shutdown);
  const ending refused = run(dir, short_answers, as_other);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "vtcollect: .vtcollect-commit in " + fs::canonical(dir.work()).string() +
                             " belongs to account 0, not to this run's account " +
                             std::to_string(other) +
                             "\r\n  it may be the record of a commit of that account's run, cut "
                             "off: only a run of that account can end it, and nothing it names "
                             "is moved\r\n");
  EXPECT_TRUE(dir.files() == cut);

  const ending ended = run(dir, short_answers);
  EXPECT_EQ(ended.status, 12);
  EXPECT_TRUE(ended.err.starts_with("vtcollect: a run was cut off while it put its files in "
                                    "place; its files are now in place: "))
      << ended.err;
  EXPECT_TRUE(dir.files() == complete_set());
  for (const auto& [name, bytes] : dir.files()) EXPECT_EQ(stat_of(dir.work() / name).st_uid, other) << name;
}

// root's run is cut off in its commit, and then the folder is given to an
// account whole (chown -R), the record with it: the record is that
// account's file but names root as the account that wrote it. That
// account's run is refused before its first question and moves nothing.
TEST(Accounts, RootsRecordInAFolderGivenToAnAccount) {
  if (!why_untestable().empty()) GTEST_SKIP() << why_untestable();
  if (std::system("command -v strace > /dev/null 2>&1") != 0) GTEST_SKIP() << "needs strace";
  e2e::scratch_directory dir;
  share(dir, 0755, 0);
  e2e::place_earlier_run(dir.work());
  ASSERT_EQ(root_killed_at_rename(dir, 3), 128 + SIGKILL);
  const std::string given = "chown -R " + std::to_string(other) + ":" + std::to_string(other) +
                            " " + quoted(dir.work().string());
  ASSERT_EQ(std::system(given.c_str()), 0);
  ASSERT_EQ(stat_of(dir.work() / ".vtcollect-commit").st_uid, other);
  const std::map<std::string, std::string> cut = dir.files();

  const ending refused = run(dir, e2e::omega_run.text_before(e2e::q::shutdown), as_other);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_TRUE(refused.err.starts_with("vtcollect: .vtcollect-commit in " +
                                      fs::canonical(dir.work()).string() +
                                      " is damaged (it names account 0, not the one that owns "
                                      "it)\r\n"))
      << refused.err;
  EXPECT_TRUE(dir.files() == cut);
}

// In a shared sticky directory another account puts a file of its own at
// the name of a temporary that root's cut-off commit had already renamed:
// root's next run finishes the commit without it, so that account's file
// never becomes one of root's files, and it stays where it was put.
TEST(Accounts, FilePlantedAtARenamedTemporaryIsNeverTaken) {
  if (!why_untestable().empty()) GTEST_SKIP() << why_untestable();
  if (std::system("command -v strace > /dev/null 2>&1") != 0) GTEST_SKIP() << "needs strace";
  e2e::scratch_directory dir;
  share(dir, 01777, 0);
  e2e::place_earlier_run(dir.work());
  ASSERT_EQ(root_killed_at_rename(dir, 3), 128 + SIGKILL);
  // Line 3 of the record: the first file, renamed already.
  std::ifstream record(dir.work() / ".vtcollect-commit");
  std::string line, identity, temporary, target;
  for (int i = 0; i < 3; ++i) std::getline(record, line);
  std::istringstream(line) >> identity >> temporary >> target;
  ASSERT_FALSE(fs::exists(dir.work() / temporary)) << temporary;
  const std::string plant = "cd " + quoted(dir.work().string()) + " && " + as_other +
                            " sh -c 'echo \"rm -rf ~\" > " + temporary + "'";
  ASSERT_EQ(std::system(plant.c_str()), 0);
  ASSERT_EQ(stat_of(dir.work() / temporary).st_uid, other);

  const ending ended = run(dir, e2e::omega_run.text_before(e2e::q::shutdown));
  EXPECT_EQ(ended.status, 12);
  std::map<std::string, std::string> files = dir.files();
  EXPECT_EQ(files[temporary], "rm -rf ~\n");
  files.erase(temporary);
  EXPECT_TRUE(files == complete_set());
  EXPECT_EQ(stat_of(dir.work() / target).st_uid, 0u);
}

}  // namespace
}  // namespace accounts_test
