// The sheet of a plan: text from outside made safe for HTML, and every
// number of the page the one the dry run's report shows, from one clock.
#include "plan_sheet/plan_sheet.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "plan_report/plan_report.h"
#include "run/run_sequence.h"

namespace vtcollect::plan_sheet_test {
namespace {

TEST(PlanSheet, TextFromOutsideIsEscapedForHtml) {
  struct {
    std::string text;
    const char* html;
  } const cases[] = {
      {"Omega 100-300 K", "Omega 100-300 K"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"a&b \"c\" 'd'", "a&amp;b &quot;c&quot; &#39;d&#39;"},
      {"P21/c", "P21/c"},
      {"Zr\xC3\xA9sine \xE2\x80\x94 \xF0\x9F\x94\xAC", "Zr\xC3\xA9sine \xE2\x80\x94 \xF0\x9F\x94\xAC"},
      {"tab\there\r\n", "tab\\x09here\\x0D\\x0A"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"back\\slash", "back\\\\slash"},
      {"\xC3", "\\xC3"},                 // a sequence cut short
      {"\xC0\xAF", "\\xC0\\xAF"},        // an overlong '/'
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},  // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // beyond U+10FFFF
      {"\xFF<", "\\xFF&lt;"},
      {"\x7F", "\\x7F"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(html_text(c.text), c.html);
  }
}

// The report's lines "label ...: value" of its times, and its points table.
struct report_figures {
  std::vector<labelled_value> times;
  std::vector<std::vector<std::string>> points;  // number, temperature, name, start, end
};

report_figures figures_of(const std::vector<std::string>& report) {
  report_figures f;
  bool in_points = false;
  for (const std::string& line : report) {
    if (line == "  point  temperature  name   scans start   scans end") {
      in_points = true;
      continue;
    }
    if (in_points) {
      if (line.empty()) {
        in_points = false;
        continue;
      }
      std::istringstream words(line);
      std::vector<std::string> row(5);
      words >> row[0] >> row[1] >> row[2] >> row[3] >> row[4];
      f.points.push_back(row);
      continue;
    }
    if (line.size() > 42 && line.compare(40, 2, ": ") == 0 && line[0] != ' ') {
      std::string label = line.substr(0, 40);
      label.erase(label.find_last_not_of(' ') + 1);
      f.times.push_back({label, line.substr(42)});
    }
  }
  return f;
}

struct answer_set {
  const char* name;
  std::vector<std::string> lines;
  std::size_t points;
  std::size_t slips = 0;
};

const answer_set plans[] = {
    {"the README's omega scans, rising",
     {"'Omega 100-300 K'", "100", "300", "20", "120", "1", "40", "1", "30", "20", "293", "y", "y",
      "1", "y", "P21/c"},
     11},
    {"phi/chi scans, falling",
     {"'PhiChi falling 300-100 K'", "300", "100", "50", "60", "2", "50", "30", "300", "n", "y",
      "1"},
     5},
    {"one point, thirds of a second", {"one", "150", "150", "1", "7", "2", "40", "2.625", "90", "n",
                                       "n", "0"},
     1},
    {"no point: 0,5 read as 0", {"none", "100", "120", "0,5", "120", "2", "40", "10", "150", "n",
                                 "y", "0"},
     0,
     2},  // read as 0; then no point
    {"a label to escape, 10,5 read as 10", {"'<b>&amp;\"x'", "200", "210", "5", "360", "2", "40",
                                            "10,5", "293", "n", "y", "0"},
     3,
     1},
};

TEST(PlanSheet, EveryNumberIsTheOneTheDryRunsReportShows) {
  for (const answer_set& a : plans) {
    SCOPED_TRACE(a.name);
    memory_run r(a.lines);
    kappa_ccd_module m;
    ASSERT_TRUE(r.run(m).is_ok());
    const report_figures report = figures_of(plan_report(m, r.s()));
    ASSERT_EQ(report.points.size(), a.points);
    const std::time_t made = 1'800'000'000;
    const std::string page = sheet_html(run_sheet(m, r.s(), made));
    // Each point's row, in the report's order, and no other.
    std::size_t at = 0;
    for (const std::vector<std::string>& p : report.points) {
      const std::string cells = "<tr id=\"p" + p[0] + "\"><td class=\"n\">" + p[0] +
                                "</td><td class=\"n\">" + p[1] + "</td><td>" + p[2] +
                                "_*.kcd</td><td class=\"n\">" + p[3] + "</td><td class=\"n\">" +
                                p[4] + "</td>";
      const std::size_t found = page.find(cells, at);
      EXPECT_NE(found, std::string::npos) << cells;
      if (found != std::string::npos) at = found;
    }
    std::size_t rows = 0;
    for (std::size_t k = page.find("<tr id=\"p"); k != std::string::npos;
         k = page.find("<tr id=\"p", k + 1)) {
      ++rows;
    }
    EXPECT_EQ(rows, a.points);
    // Each time of the report (its first seven labelled lines; the options
    // follow), but when it would end, which is the day's.
    ASSERT_GE(report.times.size(), 7u);
    ASSERT_EQ(report.times[6].label, "Started now, it would end");
    for (std::size_t k = 0; k < 6; ++k) {
      const labelled_value& t = report.times[k];
      EXPECT_NE(page.find("<tr><th>" + html_text(t.label) + "</th><td>" + html_text(t.value) +
                          "</td></tr>"),
                std::string::npos)
          << t.label << ": " << t.value;
    }
    const std::string ending = report.times[5].value;  // from the start to the ending
    EXPECT_NE(page.find("<tr><th>Started now, it would end</th><td><span class=\"clock\">" +
                        day_and_time(made, 3600 * std::stoll(ending.substr(0, ending.find(':'))) +
                                               60 * std::stoll(ending.substr(ending.find(':') + 1, 2)) +
                                               std::stoll(ending.substr(ending.size() - 2))) +
                        "</span>"),
              std::string::npos);
    // And without the ramps: the estimate as printed, from when it was made.
    const std::string printed = report.times[2].value;  // "3 h 30 mn (3:30:00)"
    const std::string clock = printed.substr(printed.find('(') + 1);
    const std::int64_t estimate = 3600 * std::stoll(clock.substr(0, clock.find(':'))) +
                                  60 * std::stoll(clock.substr(clock.find(':') + 1, 2)) +
                                  std::stoll(clock.substr(clock.find(')') - 2, 2));
    EXPECT_NE(page.find("<tr><th>Started now, without the ramps it would end</th><td><span "
                        "class=\"clock\">" + day_and_time(made, estimate) + "</span>"),
              std::string::npos);
    // Each answer taken otherwise than typed, as the report names it.
    for (const std::string& slip : r.s().con.slips()) {
      std::string told = slip;
      told[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(told[0])));
      EXPECT_NE(page.find("<li>Taken otherwise than typed: " + html_text(told) + ".</li>"),
                std::string::npos)
          << slip;
    }
    EXPECT_EQ(r.s().con.slips().size(), a.slips);
    // The label only escaped; nothing that runs or fetches.
    EXPECT_NE(page.find(html_text(std::string(m.experiment_label.trimmed()))), std::string::npos);
    for (const char* never : {"<script", "<b>", "href=", "src=", "url(", "@import", "<link",
                              "<img", "<iframe", "<object"}) {
      EXPECT_EQ(page.find(never), std::string::npos) << never;
    }
  }
}

}  // namespace
}  // namespace vtcollect::plan_sheet_test
