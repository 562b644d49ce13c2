// What the files of a run show of its plan beyond two decimals: a record
// whose plan differs in what a third decimal can reach is told apart by
// each file that shows it, and by no other.
#include "answers/plan_shown.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "experiment/acquisition_plan.h"
#include "run/run_sequence.h"
#include "scratch_directory.h"

namespace vtcollect::plan_shown_test {
namespace {

std::vector<std::string> lines_of(const std::string& answers) {
  std::vector<std::string> lines;
  std::istringstream in(answers);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class PlanShown : public scratch_directory_test {
 protected:
  // The files that a run of `answers` writes, and the record it leaves.
  void run_plan(const std::string& answers) {
    std::istringstream in(answers);
    std::ostringstream out, err;
    ASSERT_EQ(run(in, out, err), exit_status::success) << err.str();
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      const std::string name = entry.path().filename().string();
      files_[name] = read_file(name);
      std::filesystem::remove(name);
    }
    memory_run again(lines_of(answers));
    ASSERT_TRUE(again.run(record_).is_ok());
  }

  plan_shown shown_by(const std::vector<std::string>& names) const {
    std::vector<run_file_view> views;
    for (const std::string& name : names) views.push_back({name, files_.at(name)});
    return plan_shown(views);
  }

  std::map<std::string, std::string> files_;
  kappa_ccd_module record_;
};

bool shows(const plan_shown& p, const kappa_ccd_module& m) {
  return p.shows_points_of(m) && p.shows_frames_of(m) && p.shows_scan_time_of(m) &&
         p.shows_acquisition_of(m) && p.shows_control_of(m);
}

// Omega scans from 100 to 104 K every 1 K: 5 points of 30 frames of 20 s
// at 60 K/h; indexation and processing, so that the script has two records
// for each point.
constexpr char five_points[] =
    "p\n100\n104\n1\n60\n1\n40\n1\n30\n20\n293\nn\nn\n1\ny\nP1\n";

struct change_case {
  const char* what;
  std::function<void(kappa_ccd_module&)> change;
  std::set<std::string> told_by;  // the files that show it
};

TEST_F(PlanShown, EachFileTellsWhatItShows) {
  run_plan(five_points);
  const std::set<std::string> every = {"nkcd.cmd", "manip.kccd", "TK_HTML.buf"};
  auto replanned = [](std::function<void(kappa_ccd_module&)> set) {
    return [set](kappa_ccd_module& m) {
      set(m);
      compute_plan(m);
    };
  };
  const change_case cases[] = {
      {"nothing", [](kappa_ccd_module&) {}, {}},
      {"one point more", [](kappa_ccd_module& m) { m.n_temperatures += 1; }, every},
      // As many points, the third at 102.006 K, written 102.01, its names
      // as before.
      {"points 1.003 K apart", [](kappa_ccd_module& m) { m.t_step = 1.003f; }, every},
      // 99.999, 100.999 ... K: written as before, but their names begin with
      // 99, 100 ... instead of 100, 101 ...
      {"points a hair below their whole kelvins",
       replanned([](kappa_ccd_module& m) { m.t_initial = 99.999f; }), every},
      // Scans of 10.01 s instead of 10.00 s; 3003 s of acquisition, not 3000.
      {"20.02 s a frame", replanned([](kappa_ccd_module& m) { m.time_per_frame = 20.02f; }),
       {"nkcd.cmd", "manip.kccd"}},
      {"31 frames a scan", replanned([](kappa_ccd_module& m) { m.scan_width = 31; }),
       {"nkcd.cmd", "manip.kccd"}},
      // 238 s of control instead of 240 s.
      {"60.5 K/h", replanned([](kappa_ccd_module& m) { m.ramp_speed = 60.5f; }), {"manip.kccd"}},
  };
  for (const change_case& c : cases) {
    SCOPED_TRACE(c.what);
    kappa_ccd_module m = record_;
    c.change(m);
    for (const std::string& file : every) {
      SCOPED_TRACE(file);
      EXPECT_EQ(shows(shown_by({file}), m), !c.told_by.contains(file));
    }
    EXPECT_EQ(shows(shown_by({"nkcd.cmd", "manip.kccd", "TK_HTML.buf", "TK_denzo_x.buf"}), m),
              c.told_by.empty());
    // No file: nothing tells.
    EXPECT_TRUE(shows(shown_by({}), m));
  }
}

// One point at 150 K, the step typed -1: only the script's summary shows
// the step, and with it its sign.
TEST_F(PlanShown, TheSummaryShowsTheStepsSign) {
  run_plan("p\n150\n150\n-1\n60\n2\n40\n20\n293\nn\nn\n0\n");
  kappa_ccd_module m = record_;
  ASSERT_EQ(m.n_temperatures, 1);
  EXPECT_TRUE(shows(shown_by({"manip.kccd", "nkcd.cmd", "TK_dirax_out.buf"}), m));
  m.t_step = 1;
  EXPECT_FALSE(shows(shown_by({"manip.kccd"}), m));
  EXPECT_TRUE(shows(shown_by({"nkcd.cmd", "TK_dirax_out.buf"}), m));
}

// A phi/chi run leaves the lists of omega scans with their headers alone:
// they tell nothing of the points.
TEST_F(PlanShown, ListsWithoutPointsTellNothing) {
  run_plan("p\n150\n160\n5\n60\n2\n40\n20\n293\nn\nn\n0\n");
  ASSERT_EQ(files_.at("TK_HTML.buf"), "! TITLE: p\r\n!\r\n");
  kappa_ccd_module m = record_;
  ASSERT_EQ(m.n_temperatures, 3);
  EXPECT_TRUE(shows(shown_by({"TK_HTML.buf", "TK_nprocess_out.buf", "TK_dirax_out.buf"}), m));
  m.n_temperatures = 2;
  EXPECT_FALSE(shows(shown_by({"TK_HTML.buf", "TK_nprocess_out.buf", "TK_dirax_out.buf"}), m));
}

// A file cut inside a record, or whose records are not where a run writes
// them, tells nothing of what it would show.
TEST_F(PlanShown, AFileNotAsARunWritesItTellsNothing) {
  run_plan(five_points);
  kappa_ccd_module m = record_;
  m.n_temperatures += 1;
  files_["nkcd.cmd"].pop_back();  // its last LF
  EXPECT_TRUE(shows(shown_by({"nkcd.cmd"}), m));
  files_["TK_HTML.buf"].insert(0, "x");
  EXPECT_TRUE(shows(shown_by({"TK_HTML.buf"}), m));
}

}  // namespace
}  // namespace vtcollect::plan_shown_test
