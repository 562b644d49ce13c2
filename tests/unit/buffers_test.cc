// The result-file lists TK_*.buf: which lists a run creates, their bytes, and
// the announcement on the console.
#include "companion_files/buffers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../example_record.h"
#include "../expected_bytes.h"
#include "../expected_text.h"
#include "../fake_console.h"
#include "scratch_directory.h"

namespace vtcollect::buffers_test {
namespace {

namespace fs = std::filesystem;

// Both existing_lists() and restart() walk these names, so a list whose name is absent here would
// be neither reported by the one nor removed by the other. The order matters too: existing_lists()
// answers in it, and the expected vectors of the tests are written to match.
const std::vector<std::string> all_lists = {"TK_HTML.buf", "TK_denzo_x.buf", "TK_denzo_out.buf",
                                            "TK_dirax_out.buf", "TK_nprocess_out.buf"};

using expected_bytes::records;
using expected_bytes::screen;
using namespace expected_text;

// Omega scans over `n` points from `t_initial` by `t_step`.
record_builder omega_series(float t_initial, float t_step, std::int32_t n,
                            std::int32_t cell_method) {
  // What comes back is still a builder, so a test can override a value set here before the record
  // is used, as the test without points does with the label. The label set here is the one in the
  // expected header lines.
  return example_record()
      .with_label("VELKO - Tolvik")
      .with_initial(t_initial)
      .with_step(t_step)
      .with_points(n)
      .with_cell_method(cell_method);
}

// Each test runs in a fresh empty directory with its own console streams.
class BuffersTest : public scratch_directory_test {
 protected:
  // Runs the writer on `m`, then closes what it left open, as the end of a
  // run does.
  void create(const kappa_ccd_module& m) {
    // A failed ASSERT in this helper leaves the helper only, not the test that called it: the
    // comparisons after it still run and may report further failures.
    ASSERT_TRUE(create_buffers(m, io_->s).is_ok());
    std::vector<status> also_failed;
    ASSERT_TRUE(io_->s.files.close_all(also_failed).is_ok());
  }

  // The names found, in the order of all_lists and not in the order of creation or of the
  // directory, so that a whole vector can be compared at once. A file under some other name is not
  // noticed.
  std::vector<std::string> existing_lists() const {
    std::vector<std::string> found;
    for (const std::string& name : all_lists) {
      if (fs::exists(name)) found.push_back(name);
    }
    return found;
  }

  // A new run: a fresh console, no list in the directory.
  void restart() {
    // Removing a name that does not exist is no error, so every name can be tried whichever lists
    // the last case wrote. Without this, a list left by an earlier case would be found by
    // existing_lists() and hide that the present case did not write it.
    for (const std::string& name : all_lists) fs::remove(name);
    // The output stream gathers text for as long as the session lives. With the old one kept,
    // console_output() would hold the announcements of the earlier cases as well.
    io_ = std::make_unique<string_session>();
  }

  std::string console_output() const { return io_->out.str(); }

  // Held by pointer so that restart() can replace the whole session; made here already, so a test
  // with a single case needs no restart().
  std::unique_ptr<string_session> io_ = std::make_unique<string_session>();
};

TEST_F(BuffersTest, OmegaScansWithDenzoindexWriteFourLists) {
  create(omega_series(95, 5, 3, 1));

  EXPECT_EQ(existing_lists(), (std::vector<std::string>{"TK_HTML.buf", "TK_denzo_x.buf",
                                                        "TK_denzo_out.buf", "TK_nprocess_out.buf"}));
  // Names padded to 32 columns, the temperature in columns 33 to 38.
  EXPECT_EQ(read_file("TK_HTML.buf"), records({
                                          "! TITLE: VELKO - Tolvik",
                                          "!",
                                          "nreport_95K.html                 95.00",
                                          "nreport_100K.html               100.00",
                                          "nreport_105K.html               105.00",
                                      }));
  // The name is padded and the temperature set right in six columns: "95K_0001.x" has 10
  // characters, so 22 blanks follow and then " 95.00"; "100K_0001.x" has 11, so 21 blanks and
  // "100.00".
  EXPECT_EQ(read_file("TK_denzo_x.buf"), records({
                                             "! TITLE: VELKO - Tolvik",
                                             "!",
                                             "95K_0001.x                       95.00",
                                             "100K_0001.x                     100.00",
                                             "105K_0001.x                     105.00",
                                         }));
  EXPECT_EQ(read_file("TK_denzo_out.buf"), records({
                                               "! TITLE: VELKO - Tolvik",
                                               "!",
                                               "95K_denzo_cell.out               95.00",
                                               "100K_denzo_cell.out             100.00",
                                               "105K_denzo_cell.out             105.00",
                                           }));
  EXPECT_EQ(read_file("TK_nprocess_out.buf"), records({
                                                  "! TITLE: VELKO - Tolvik",
                                                  "!",
                                                  "nprocess_95K.out                 95.00",
                                                  "nprocess_100K.out               100.00",
                                                  "nprocess_105K.out               105.00",
                                              }));
  EXPECT_EQ(console_output(), screen(lists_created({html_list_created, denzo_x_list_created,
                                                     denzo_out_list_created,
                                                     nprocess_list_created})));
  EXPECT_EQ(io_->err.str(), "");
}

// Just below 100 K the names keep the truncated 99 while the temperature
// column rounds to 100.00.
TEST_F(BuffersTest, PointJustBelow100KeepsTheTruncatedTemperatureInItsNames) {
  // 99.996 cut to a whole number is 99, but at two decimals it is 100.00. With one point the step
  // of 5 adds nothing, so each list has this single line after its header.
  create(omega_series(99.996f, 5, 1, 1));

  EXPECT_EQ(read_file("TK_HTML.buf"), records({"! TITLE: VELKO - Tolvik", "!",
                                               "nreport_99K.html                100.00"}));
  EXPECT_EQ(read_file("TK_denzo_x.buf"), records({"! TITLE: VELKO - Tolvik", "!",
                                                  "99K_0001.x                      100.00"}));
  EXPECT_EQ(read_file("TK_denzo_out.buf"), records({"! TITLE: VELKO - Tolvik", "!",
                                                    "99K_denzo_cell.out              100.00"}));
  EXPECT_EQ(read_file("TK_nprocess_out.buf"), records({"! TITLE: VELKO - Tolvik", "!",
                                                       "nprocess_99K.out                100.00"}));
}

// Without denzoindex only the report and processing lists exist; their
// contents do not depend on the method.
TEST_F(BuffersTest, OmegaScansWithoutDenzoindexWriteTwoLists) {
  struct method_case {
    std::int32_t cell_method;
    std::string console;
  };
  // Method 0 writes the same two files as method 2 but announces neither, so the console text is
  // the one thing that differs between the cases.
  const method_case cases[] = {
      {2, screen(lists_created({html_list_created, nprocess_list_created}))},
      {0, screen(lists_created({}))},
  };
  for (const method_case& c : cases) {
    SCOPED_TRACE("cell_method " + std::to_string(c.cell_method));
    restart();
    create(omega_series(95, 5, 2, c.cell_method));

    EXPECT_EQ(existing_lists(), (std::vector<std::string>{"TK_HTML.buf", "TK_nprocess_out.buf"}));
    EXPECT_EQ(read_file("TK_HTML.buf"), records({
                                            "! TITLE: VELKO - Tolvik",
                                            "!",
                                            "nreport_95K.html                 95.00",
                                            "nreport_100K.html               100.00",
                                        }));
    EXPECT_EQ(read_file("TK_nprocess_out.buf"), records({
                                                    "! TITLE: VELKO - Tolvik",
                                                    "!",
                                                    "nprocess_95K.out                 95.00",
                                                    "nprocess_100K.out               100.00",
                                                }));
    EXPECT_EQ(console_output(), c.console);
  }
}

// Phi/chi scans: the points go to the dirax list only, whatever the method.
TEST_F(BuffersTest, PhiChiScansListTheDiraxCellOutputs) {
  // Method 1 is among them on purpose: for omega scans it adds the two denzo lists, while here the
  // same three lists are expected as for 0 and 2.
  for (std::int32_t cell_method : {0, 1, 2}) {
    SCOPED_TRACE("cell_method " + std::to_string(cell_method));
    restart();
    // The negative step gives 105, 100 and 95, and the lines are expected in that order, as the
    // points are run through and not sorted by temperature.
    create(example_record()
               .with_phichi_scans()
               .with_label("  Cu sulphate")  // leading blanks stay
               .with_initial(105)
               .with_step(-5)
               .with_points(3)
               .with_cell_method(cell_method));

    EXPECT_EQ(existing_lists(), (std::vector<std::string>{"TK_HTML.buf", "TK_dirax_out.buf",
                                                          "TK_nprocess_out.buf"}));
    // Three blanks follow the colon: one belongs to the header and two to the label. The report
    // and processing lists are still created here, but end after their header.
    EXPECT_EQ(read_file("TK_HTML.buf"), records({"! TITLE:   Cu sulphate", "!"}));
    EXPECT_EQ(read_file("TK_nprocess_out.buf"), records({"! TITLE:   Cu sulphate", "!"}));
    EXPECT_EQ(read_file("TK_dirax_out.buf"), records({
                                                 "! TITLE:   Cu sulphate",
                                                 "!",
                                                 "105K_dirax_cell.out             105.00",
                                                 "100K_dirax_cell.out             100.00",
                                                 "95K_dirax_cell.out               95.00",
                                             }));
    // Of the three files created, only the list that received the points is announced.
    EXPECT_EQ(console_output(), screen(lists_created({dirax_list_created})));
  }
}

// A step of 0 gives no point: every list holds its header only. A label never assigned (a comma answer) keeps
// its code-0 characters, which are not blanks and so are not trimmed.
TEST_F(BuffersTest, NoPointLeavesHeadersOnly) {
  create(omega_series(150, 0, 0, 1).with_label(fixed_text<64>()));

  // The string is built from a count because a literal of NULs would end at the first one. All 64
  // characters of the label must reach the file for the header to match.
  const std::string header = records({"! TITLE: " + std::string(64, '\0'), "!"});
  for (const std::string& name : existing_lists()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(read_file(name), header);
  }
  // The loop above passes when there are no lists at all, so the count is checked too: four, as
  // for other omega scans with method 1.
  EXPECT_EQ(existing_lists().size(), 4u);
}

}  // namespace
}  // namespace vtcollect::buffers_test
