/*
 * Turns a plan and the session's answers into a single HTML page with a drawn temperature profile,
 * tables and notes, and puts that page on disk. run_sheet gathers the content from the module and
 * the session, sheet_html builds the page from that content, and write_sheet stores the finished
 * text under its path. Text stays raw in the content and is escaped once, as sheet_html places it
 * in the page. One moment, `made`, anchors the times of the day, so the totals, the profile's
 * ticks and the points table agree.
 */
#include "plan_sheet/plan_sheet.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dialogue/review.h"
#include "experiment/acquisition_plan.h"
#include "experiment/point_temperatures.h"
#include "files/commit_record.h"
#include "plan_sheet/sheet_geometry.h"
#include "platform/file_system.h"
#include "questions/questions.h"
#include "status/exit_status.h"
#include "text/fields.h"
#include "text/shown_text.h"

namespace vtcollect {
namespace {

// A time of the day, `seconds` after `made`, in local time: "07:43", or with
// its day, "Sat 19 Dec 07:43"; "" where the calendar cannot show it.
std::string day_time(std::time_t made, double seconds, bool with_day) {
  const std::int64_t whole = clock_seconds(seconds);
  // 100 years of 366 days are 3,162,240,000 s, more than a 32-bit int holds, hence the LL. The
  // limit keeps absurd spans away from the sum with `made` and from the calendar.
  constexpr std::int64_t century = 100LL * 366 * 24 * 3600;
  if (whole < 0 || whole > century) return "";
  const std::time_t then = made + static_cast<std::time_t>(whole);
  const std::tm* local = std::localtime(&then);
  char text[64];
  // localtime hands out a shared buffer that its next call overwrites, so the text is made at
  // once. strftime gives 0 when the text does not fit.
  if (local == nullptr ||
      std::strftime(text, sizeof text, with_day ? "%a %d %b %H:%M" : "%H:%M", local) == 0) {
    return "";
  }
  return text;
}

// The day of a time, to tell when the day changes: year and day of the year.
long day_of(std::time_t made, double seconds) {
  const std::int64_t whole = clock_seconds(seconds);
  if (whole < 0) return -1;
  const std::time_t then = made + static_cast<std::time_t>(whole);
  const std::tm* local = std::localtime(&then);
  // The day of the year is at most 365, so 400 per year keeps days apart across a new year: 31 Dec
  // 2025 gives 125 * 400 + 364 = 50364, and 1 Jan 2026 gives 126 * 400 = 50400. A time without a
  // day gives -1.
  return local == nullptr ? -1 : local->tm_year * 400L + local->tm_yday;
}

// Removes leading blanks only, which is what a right-aligned number field has: " 95.50" becomes
// "95.50". A blank field gives "".
std::string trimmed(const std::string& field) {
  const std::size_t first = field.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : field.substr(first);
}

// Marks text that depends on when the sheet was made. The text goes in as it stands, so a caller
// must escape it first where it can hold markup.
std::string clock_span(const std::string& text) {
  return "<span class=\"clock\">" + text + "</span>";
}

// The warnings' lines as items: a line that starts a warning ("! ", "Note:")
// begins one; the indented lines under it go on in it.
std::vector<std::string> warning_items(const std::vector<std::string>& lines) {
  std::vector<std::string> items;
  for (const std::string& line : lines) {
    const std::size_t text = line.find_first_not_of(' ');
    if (text == std::string::npos) continue;
    std::string words = line.substr(text);
    // A first line that is indented still begins an item, since there is none to go on in. "! A,"
    // followed by "  so B." gives the one item "A, so B."; "Note:" stays in its text.
    if (text == 0 || items.empty()) {
      if (words.starts_with("! ")) words.erase(0, 2);
      items.push_back(words);
    } else {
      items.back() += " " + words;
    }
  }
  return items;
}

// The page carries its own style, so it needs no second file. In print, the section of class
// "first" (profile and totals) ends its page, table heads repeat on each page and rows are not
// split. The raw string ends at the first closing bracket followed by a double quote, so the rules
// must not contain that pair.
const char* const style = R"(
*{box-sizing:border-box}
body{font:10pt/1.35 sans-serif;color:#111;margin:1.5em auto;max-width:60em;padding:0 1em}
h1{font-size:15pt;margin:0 0 .2em}
h2{font-size:12pt;margin:1.2em 0 .4em;border-bottom:1px solid #999}
.made{color:#444;margin:0 0 .6em}
svg{display:block;width:100%;height:auto;border:1px solid #bbb;background:#fff}
svg text{font:13px sans-serif;fill:#222}
svg .grid{stroke:#ddd;stroke-width:1}
svg .axis{stroke:#333;stroke-width:1.2;fill:none}
svg .ramp{stroke:#2a6fb0;stroke-width:1.6;fill:none}
svg .scan{fill:#c0392b}
svg .end{fill:#111}
svg .note{font-size:12px}
.legend span{display:inline-block;margin-right:1.5em}
.key{display:inline-block;width:1.6em;height:.6em;vertical-align:middle;margin-right:.3em}
table{border-collapse:collapse;margin:.2em 0}
th,td{padding:.1em .6em;text-align:left;vertical-align:top}
thead th{border-bottom:1px solid #666}
td.n{text-align:right;font-variant-numeric:tabular-nums}
.points tbody tr:nth-child(even){background:#f2f2f2}
ul,ol{margin:.2em 0;padding-left:2em}
ol.answers{font-family:monospace}
ol.answers li{white-space:pre-wrap}
@page{margin:12mm}
@media print{
  body{margin:0;max-width:none;padding:0;font-size:9pt}
  .first{break-after:page;page-break-after:always}
  svg{width:100%;max-height:120mm}
  thead{display:table-header-group}
  tr{break-inside:avoid;page-break-inside:avoid}
  .points tbody tr:nth-child(even){background:none}
}
)";

// The profile: the grid and its labels, the ramps as one line through the
// ends of every point's scans, each point's scans as a block, the end marked.
std::string profile_svg(const sheet_content& c) {
  const schedule& plan = c.plan;
  // The range begins with the start and ending temperatures, so it is defined for a plan without
  // points too. The casts give std::min and std::max two arguments of one type.
  double coldest = std::min(plan.start_temperature, static_cast<double>(c.ending));
  double warmest = std::max(plan.start_temperature, static_cast<double>(c.ending));
  for (const point_times& p : plan.points) {
    coldest = std::min(coldest, static_cast<double>(p.temperature));
    warmest = std::max(warmest, static_cast<double>(p.temperature));
  }
  const frame f = profile_frame(plan.ending_reached, coldest, warmest);
  // `corner` is the lower left of the plot and `far` the upper right. SVG counts y downwards, so
  // far.y is the smaller one. place_of takes seconds while the ticks are in hours, hence the 3600.
  const place corner = place_of(f, 0, f.kelvin.low);
  const place far = place_of(f, f.hours.high * 3600, f.kelvin.high);
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " +
                    coordinate(f.width) + " " + coordinate(f.height) +
                    "\" role=\"img\" aria-label=\"Temperature against time\">\n";
  for (const double k : f.kelvin.ticks) {
    const std::string y = coordinate(place_of(f, 0, k).y);
    svg += "<line class=\"grid\" x1=\"" + coordinate(corner.x) + "\" y1=\"" + y + "\" x2=\"" +
           coordinate(far.x) + "\" y2=\"" + y + "\"/><text x=\"" + coordinate(corner.x - 6) +
           "\" y=\"" + y + "\" dy=\"4\" text-anchor=\"end\">" + tick_label(k, f.kelvin.step) +
           "</text>\n";
  }
  // -2 is neither a day nor the -1 of an unknown one, so the first tick gets its day too.
  long day = -2;
  for (const double h : f.hours.ticks) {
    // Only x is used here, so the temperature passed is arbitrary; the rows above likewise take
    // only y.
    const std::string x = coordinate(place_of(f, h * 3600, 0).x);
    // The time of the day under each tick, with the day where it changes.
    const long this_day = day_of(c.made, h * 3600);
    svg += "<line class=\"grid\" x1=\"" + x + "\" y1=\"" + coordinate(far.y) + "\" x2=\"" + x +
           "\" y2=\"" + coordinate(corner.y) + "\"/><text x=\"" + x + "\" y=\"" +
           coordinate(corner.y + 18) + "\" text-anchor=\"middle\">" +
           tick_label(h, f.hours.step) + "</text><text class=\"clock\" x=\"" + x + "\" y=\"" +
           coordinate(corner.y + 36) + "\" text-anchor=\"middle\">" +
           day_time(c.made, h * 3600, false) + "</text>";
    if (this_day != day) {
      // The first 10 characters of "Sat 19 Dec 07:43" are the day, "Sat 19 Dec"; an empty text
      // stays empty. Below the axis the hours sit at 18, the time at 36, the day at 52 and the
      // caption at 70, so a new row needs room between these.
      svg += "<text class=\"clock\" x=\"" + x + "\" y=\"" + coordinate(corner.y + 52) +
             "\" text-anchor=\"middle\">" + day_time(c.made, h * 3600, true).substr(0, 10) +
             "</text>";
      day = this_day;
    }
    svg += "\n";
  }
  // One stroke draws both axes: from the top left down to the corner, then right.
  svg += "<path class=\"axis\" d=\"M" + coordinate(corner.x) + " " + coordinate(far.y) + "V" +
         coordinate(corner.y) + "H" + coordinate(far.x) + "\"/>\n";
  svg += "<text x=\"" + coordinate(corner.x - 6) + "\" y=\"" + coordinate(far.y - 8) +
         "\" text-anchor=\"end\">K</text>";
  svg += "<text x=\"" + coordinate(far.x) + "\" y=\"" + coordinate(corner.y + 70) +
         "\" text-anchor=\"end\">hours from the start; the time of the day if started when the "
         "sheet was made</text>\n";
  // The ramps: from the start to each point's scans, and on to the ending.
  const place start = place_of(f, 0, plan.start_temperature);
  svg += "<path class=\"ramp\" d=\"M" + coordinate(start.x) + " " + coordinate(start.y);
  // For each point, L draws the ramp to the start of its scans and H the level stretch to their
  // end, as the temperature holds meanwhile. Without points the path is one straight line from the
  // start to the ending.
  for (const point_times& p : plan.points) {
    const place a = place_of(f, p.scans_start, p.temperature);
    const place b = place_of(f, p.scans_end, p.temperature);
    svg += "L" + coordinate(a.x) + " " + coordinate(a.y) + "H" + coordinate(b.x);
  }
  const place end = place_of(f, plan.ending_reached, c.ending);
  svg += "L" + coordinate(end.x) + " " + coordinate(end.y) + "\"/>\n";
  // Each point's scans, a block at least a unit wide, so that a short scan
  // on a long plan still shows.
  for (const point_times& p : plan.points) {
    const place a = place_of(f, p.scans_start, p.temperature);
    const place b = place_of(f, p.scans_end, p.temperature);
    // The block is 8 units high and begins 4 above the line, so the line runs through its middle.
    svg += "<rect class=\"scan\" x=\"" + coordinate(a.x) + "\" y=\"" + coordinate(a.y - 4) +
           "\" width=\"" + coordinate(std::max(b.x - a.x, 1.0)) + "\" height=\"8\"/>\n";
  }
  // The label ends 8 units left of the mark, as the end lies at the right of the plot. Less than
  // 30 units below the plot's top it goes under the mark instead of above, to stay inside the
  // picture.
  svg += "<circle class=\"end\" cx=\"" + coordinate(end.x) + "\" cy=\"" + coordinate(end.y) +
         "\" r=\"5\"/><text class=\"note\" x=\"" + coordinate(end.x - 8) + "\" y=\"" +
         coordinate(end.y < f.top + 30 ? end.y + 20 : end.y - 10) +
         "\" text-anchor=\"end\">end: " + kelvin_text(c.ending) + " at " +
         clock_text(clock_seconds(plan.ending_reached)) + "</text>\n";
  // Same rule as for the end, but the label runs to the right, because the start lies on the left
  // axis.
  svg += "<circle class=\"end\" cx=\"" + coordinate(start.x) + "\" cy=\"" + coordinate(start.y) +
         "\" r=\"3\"/><text class=\"note\" x=\"" + coordinate(start.x + 8) + "\" y=\"" +
         coordinate(start.y < f.top + 30 ? start.y + 20 : start.y - 10) + "\">start: " +
         kelvin_text(plan.start_temperature) + "</text>\n";
  return svg + "</svg>\n";
}

}  // namespace

// Makes any bytes fit for the page, in text and in quoted attributes alike. Valid UTF-8 passes,
// the five markup characters become references, and control characters and broken bytes appear as
// \x and two hex digits.
std::string html_text(std::string_view text) {
  std::string out;
  auto escaped = [&out](unsigned char byte) {
    // Four characters and the closing zero need 5 of the 8 bytes. The unsigned parameter keeps
    // 0xE9 from being printed as a negative number's long hex form.
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", byte);
    out += hex;
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    // A valid UTF-8 sequence stays as it is.
    std::size_t length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    // A sequence cut off by the end of the text is invalid, as is one whose later bytes are not
    // 10xxxxxx. C3 A9 passes with length 2. E9 followed by 'a' claims length 3, but 'a' & 0xC0 is
    // 0x40, so E9 is shown as \xE9.
    bool valid = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    }
    if (valid && length > 1) {
      // Overlong forms and surrogates are no characters.
      const auto c1 = static_cast<unsigned char>(text[i + 1]);
      // The last case also refuses values above U+10FFFF. C0 AF, an overlong '/', fails because C0
      // is below C2; AF is then met alone, has length 0, and the result is \xC0\xAF.
      if ((length == 2 && b < 0xC2) || (length == 3 && b == 0xE0 && c1 < 0xA0) ||
          (length == 3 && b == 0xED && c1 >= 0xA0) || (length == 4 && b == 0xF0 && c1 < 0x90) ||
          (length == 4 && (b > 0xF4 || (b == 0xF4 && c1 >= 0x90)))) {
        valid = false;
      }
    }
    // Only the one byte is passed over, so a good character right after a broken lead byte is
    // still kept.
    if (!valid) {
      escaped(b);
      ++i;
      continue;
    }
    if (length > 1) {
      out.append(text.substr(i, length));
      i += length;
      continue;
    }
    switch (b) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      // Doubled, so that a typed \x41 shows as \\x41 and cannot be taken for an escaped byte.
      case '\\': out += "\\\\"; break;
      default:
        // Tabs and line ends count here too: a line feed shows as \x0A.
        if (b < 0x20 || b == 0x7F) {
          escaped(b);
        } else {
          out += static_cast<char>(b);
        }
    }
    ++i;
  }
  return out;
}

// Keeps the order of the answers, because the page's ordered list numbers them by position.
std::vector<std::string> answer_lines(const std::vector<given_answer>& given) {
  std::vector<std::string> lines;
  for (const given_answer& a : given) lines.push_back(answer_file_line(answer_shown(a), a.id));
  return lines;
}

// Collects everything the page shows. The schedule is worked out once and shared by the times, the
// warnings and the profile. The file sizes and the warnings about leftover lists depend on which
// outputs the session has opened, so call this once the run has produced its records.
sheet_content run_sheet(const kappa_ccd_module& m, const session& s, std::time_t made) {
  sheet_content c;
  c.heading = s.dry_run ? "Plan of a dry run (no file was written)" : "Plan of the run";
  c.label = std::string(m.experiment_label.trimmed());
  c.ending = m.t_ending;
  c.frames_per_scan = m.frames_per_scan;
  c.plan = experiment_schedule(m, s.start_temperature);
  // Kept apart from the points themselves, so that the page can tell a shortened table from a
  // whole plan.
  c.points_in_plan = static_cast<std::int32_t>(c.plan.points.size());
  c.totals.push_back({"Temperature points", std::to_string(c.plan.points.size())});
  c.totals.push_back({"Frames", std::to_string(total_frames(m))});
  for (labelled_value& v : plan_times(m, c.plan, made)) c.totals.push_back(std::move(v));
  // The end by the clock without the ramps too, as the summary's estimate
  // counts the time.
  c.totals.push_back({"Started now, without the ramps it would end",
                      day_and_time(made, shown_estimate(m).estimate)});
  c.warnings = plan_warnings(m, s, c.plan);
  // The answers a plain reading took otherwise than typed, as the report
  // lists them.
  for (std::string slip : s.con.slips()) {
    // toupper is undefined for negative values, which a plain char above 0x7F can be, hence the
    // cast.
    if (!slip.empty()) slip[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(slip[0])));
    c.warnings.push_back("! Taken otherwise than typed: " + slip + ".");
  }
  c.answers = answer_lines(s.given);
  const auto all = s.files.all();
  for (std::size_t i = 0; i < all.size(); ++i) {
    // Outputs that were not opened are not part of this run and get no row. The names and the
    // files share one index.
    if (!all[i]->opened()) continue;
    c.files.push_back({std::string(output_files::names[i]),
                       static_cast<std::int64_t>(all[i]->bytes()),
                       s.dry_run ? "would be written" : "written"});
  }
  c.made = made;
  return c;
}

std::string sheet_html(const sheet_content& c) {
  const std::string label = html_text(c.label);
  std::string h;
  // Only an estimate to save reallocations: 100 points reserve 256 + 40000 = 40256 bytes, and the
  // string grows if the page is longer.
  h.reserve(256 + c.plan.points.size() * 400);
  // The declared character set must stay UTF-8, because html_text passes valid UTF-8 sequences
  // unchanged.
  h += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  h += "<title>" + (label.empty() ? std::string("Plan") : label) + " &#8211; vtcollect</title>\n";
  h += "<style>" + std::string(style) + "</style>\n</head>\n<body>\n";
  h += "<section class=\"first\">\n<h1>" + html_text(c.heading) + ": " +
       (label.empty() ? std::string("(no label)") : label) + "</h1>\n";
  h += "<p class=\"made\">Sheet made " + clock_span(day_time(c.made, 0, true)) +
       " by vtcollect. Times are from the start of the experiment (h:mm:ss, the seconds "
       "begun): the ramps at the chosen speed and the scans; left out are the waits for the "
       "temperature to settle, the dark frames, the detector readouts and the moves.</p>\n";
  h += "<h2>Temperature profile</h2>\n" + profile_svg(c);
  // The two colours repeat those of .ramp and .scan in the style; change them together.
  h += "<p class=\"legend\"><span><i class=\"key\" style=\"background:#2a6fb0;height:2px\"></i>"
       "ramps</span><span><i class=\"key\" style=\"background:#c0392b\"></i>scans of a point"
       "</span><span>&#9679; start and end (the ending temperature reached)</span></p>\n";
  h += "<h2>Totals</h2>\n<table class=\"totals\">\n";
  for (const labelled_value& v : c.totals) {
    h += "<tr><th>" + html_text(v.label) + "</th><td>";
    // The value is escaped before clock_span, which adds markup of its own and escapes nothing.
    h += v.label.starts_with("Started now") ? clock_span(html_text(v.value)) : html_text(v.value);
    h += "</td></tr>\n";
  }
  h += "</table>\n</section>\n";

  const std::size_t shown = c.plan.points.size();
  h += "<h2>Points</h2>\n";
  if (shown == 0) {
    h += "<p>No temperature point.</p>\n";
  } else {
    // With 12 points in the plan, all 12 shown reads "12 points", and 3 shown reads "3 of the
    // plan's 12 points".
    h += "<p>" + std::to_string(shown) +
         (shown == static_cast<std::size_t>(c.points_in_plan)
              ? std::string(shown == 1 ? " point" : " points")
              : " of the plan's " + std::to_string(c.points_in_plan) + " points") +
         ", each scanning " + std::to_string(c.frames_per_scan) + " frames.</p>\n";
    h += "<table class=\"points\">\n<thead><tr><th>point</th><th>temperature (K)</th>"
         "<th>frames</th><th>scans start</th><th>scans end</th><th>by the clock</th></tr>"
         "</thead>\n<tbody>\n";
    for (const point_times& p : c.plan.points) {
      // The row's id, such as "p7" for point 7, lets a link lead to it. The file pattern takes the
      // temperature as a whole number from t_whole.
      h += "<tr id=\"p" + std::to_string(p.number) + "\">" + "<td class=\"n\">" +
           std::to_string(p.number) + "</td><td class=\"n\">" + trimmed(fixed(p.temperature, 6, 2)) +
           "</td><td>" + std::to_string(t_whole(p.temperature)) + "K_*.kcd</td><td class=\"n\">" +
           clock_text(clock_seconds(p.scans_start)) + "</td><td class=\"n\">" +
           clock_text(clock_seconds(p.scans_end)) + "</td><td><span class=\"clock\">" +
           day_time(c.made, p.scans_start, true) + "</span></td></tr>\n";
    }
    h += "</tbody>\n</table>\n";
  }
  h += "<h2>Notes and warnings</h2>\n";
  // Joined to whole warnings first, as the lines were broken for a screen and the browser wraps
  // them anew.
  const std::vector<std::string> items = warning_items(c.warnings);
  if (items.empty()) {
    h += "<p>None.</p>\n";
  } else {
    h += "<ul>\n";
    for (const std::string& item : items) h += "<li>" + html_text(item) + "</li>\n";
    h += "</ul>\n";
  }
  h += "<h2>Answers, numbered as an answer file lists them</h2>\n<ol class=\"answers\">\n";
  for (const std::string& a : c.answers) h += "<li>" + html_text(a) + "</li>\n";
  h += "</ol>\n<h2>Files</h2>\n<table class=\"files\">\n<thead><tr><th>file</th><th>bytes</th>"
       "<th></th></tr></thead>\n<tbody>\n";
  for (const sheet_file& f : c.files) {
    // A negative size leaves the cell empty.
    h += "<tr><td>" + html_text(f.name) + "</td><td class=\"n\">" +
         (f.bytes < 0 ? std::string() : std::to_string(f.bytes)) + "</td><td>" +
         html_text(f.state) + "</td></tr>\n";
  }
  h += "</tbody>\n</table>\n</body>\n</html>\n";
  return h;
}

// Writes the page to a temporary file and renames it over `path` only when it is complete, so a
// failure before that leaves an earlier sheet as it was. A failure is returned as a status with
// the system's reason, and `path` is passed through shown_text for the message.
status write_sheet(const std::string& path, std::string_view html) {
  const auto failed = [&path](int error) {
    return status::error(exit_status::sheet_not_written,
                         {"vtcollect: the sheet '" + shown_text(path) + "' could not be written: " +
                          std::string(std::strerror(error))});
  };
  const std::string temporary = temporary_name(path, random_characters());
  int fd = -1;
  int mode_error = 0;
  if (const int error = create_temporary(temporary, path, fd, mode_error); error != 0) {
    return failed(error);
  }
  int error = write_all(fd, html.data(), html.size());
  // The file is closed even after a failed write, so the descriptor is not left open.
  const int closed = sync_and_close(fd);
  // The first error wins: with a full disk, write_all's error is kept whatever closing gives, the
  // rename is skipped and the message names the full disk. An error that appears only on syncing
  // or closing stops the rename too.
  if (error == 0) error = closed;
  if (error == 0) error = rename_over(temporary, path);
  if (error != 0) {
    // The error is already held in a variable, so removing the temporary file cannot change the
    // reason reported.
    discard_temporary(temporary);
    return failed(error);
  }
  return status::ok();
}

}  // namespace vtcollect
