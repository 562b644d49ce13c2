/*
 * Writes the shell script manip.kccd from the experiment record, and can read the summary values
 * back out of a script's text. The title and summary come first, then the data collection, then
 * the indexing commands of each temperature point, all appended to one output file that stays open
 * for the processing section. Writer and reader share the same table of labels, so a label changed
 * there changes both, and scripts written with the old label no longer match.
 */
#include "driver_script/manip_kccd.h"

#include <algorithm>
#include <span>

#include "experiment/acquisition_plan.h"
#include "experiment/point_temperatures.h"
#include "text/fields.h"

namespace vtcollect {
namespace {

// The label already opens the single-quoted echo text and this adds the closing quote, so the
// value must not hold a bare quote.
void write_summary(output_file& f, std::string_view label, std::string_view value) {
  f.write_record({label, value, "'"});
}

void write_summary(output_file& f, const summary_value& row, const kappa_ccd_module& m) {
  write_summary(f, row.label, fixed(m.*row.field, 6, 2));
}

void write_title_and_summary(const kappa_ccd_module& m, output_file& f) {
  // Omega takes precedence if both flags are set. With neither set, the title names no scan type
  // and the summary takes the phi/chi branch.
  const bool omega = m.omega_scans != 0;
  const bool phichi = !omega && m.phichi_scans != 0;
  f.write_record("#");
  f.write_record("clear");
  f.write_record("echo ' '");
  f.write_record("echo ' '");
  f.write_record("echo '            ************************************************'");
  f.write_record("echo '            *                                              *'");
  if (omega) f.write_record("echo '            *        Omega scans versus temperature        *'");
  if (phichi) f.write_record("echo '            *        PhiChi scans versus temperature       *'");
  if (m.execute_scans != 0) {
    f.write_record("echo '            *            . nkcd < nkcd.cmd                 *'");
  }
  f.write_record("echo '            *                                              *'");
  f.write_record("echo '            *        Cell parameters versus temperature    *'");
  if (omega) f.write_record("echo '            *            . denzoindex TK*.kcd              *'");
  if (phichi) f.write_record("echo '            *            . phichi TK*.kcd                  *'");
  f.write_record("echo '            *                                              *'");
  f.write_record("echo '            *                                              *'");
  f.write_record("echo '            ************************************************'");
  f.write_record("echo ' '");
  // The label sits inside a quoted echo, where a bare quote would end the text early: crystal's is
  // written as crystal'\''s.
  f.write_record({"echo ' >>>>> EXPERIMENT LABEL:    ",
                  escape_single_quotes(m.experiment_label.trimmed()), "'"});
  f.write_record("echo ' '");
  f.write_record("echo ' >>>>> TEMPERATURE PARAMETERS '");
  f.write_record("echo ' '");
  // Rows are picked by position: 0 to 3 here, 4 for the distance, 5 and 6 for the omega widths, 7
  // for the time per frame. Reordering the table means changing these indexes too.
  for (const summary_value& row : std::span(summary_values).first(4)) write_summary(f, row, m);
  f.write_record("echo ' '");
  f.write_record("echo ' >>>>> SCANS PARAMETERS '");
  f.write_record("echo ' '");
  write_summary(f, summary_values[4], m);
  if (omega) {
    write_summary(f, summary_values[5], m);
    write_summary(f, summary_values[6], m);
    write_summary(f, frames_per_scan_label, integer(m.frames_per_scan, 6));
    write_summary(f, total_frames_label, integer(total_frames(m), 6));
  } else {
    // Phi/chi scans always sweep 5 degrees.
    write_summary(f, "echo '    > Scan width (deg.)                   : ", fixed(5.0f, 6, 2));
  }
  write_summary(f, summary_values[7], m);
  f.write_record("echo ' '");
  write_summary(f, acquisition_time_label, fixed(m.acquisition_time, 6, 0));
  write_summary(f, control_time_label, fixed(m.control_time, 6, 0));
  const experiment_time t = split_experiment_time(m);
  f.write_record({experiment_time_label, integer(t.hours, 6), " h", integer(t.minutes, 6), " mn.",
                  "'"});
}

void write_data_collection(const kappa_ccd_module& m, output_file& f) {
  // Without scans the whole section is left out, the shutdown command included, whatever the
  // shutdown answer was. With scans, tk_off stands after nkcd, so the shell reaches it once the
  // collection has returned.
  if (m.execute_scans == 0) return;
  f.write_records({"echo ' '", script_separator, "echo ' '",
                   "echo ' >>>>> KappaCCD data collection '", "echo ' '", "nkcd < nkcd.cmd",
                   "echo ' '", script_separator, "echo ' '"});
  if (m.shutdown_temperature == 0) return;
  f.write_records({"echo ' '", "echo ' Shutdown temperature controler '", "tk_off", "echo ' '"});
}

// The names are the whole temperature of the point followed by a suffix, the
// processing output's the short temperature between a prefix and a suffix.
void write_omega_indexing(const kappa_ccd_module& m, float t_current, std::string_view method,
                          output_file& f) {
  const std::string temperature = three_char_temperature(t_current);
  const std::string processing = short_temperature(t_current);
  // Any method other than 1 takes the rotindex names, matching the command name chosen by the
  // caller.
  const bool denzo = m.cell_method == 1;
  const std::string_view cell_output = denzo ? "K_denzo_cell.out" : "K_rot_cell.out";
  const std::string_view orientation = denzo ? "K_0001.x" : "K_rotindex.rmat";

  f.write_record({method, " ", temperature, "K_*.kcd", " > ", temperature, cell_output});
  f.write_record({"cat ", temperature, cell_output});
  // The matrix has the same name at each point. It is moved to the point's own name before
  // nprocess reads it there and before the next point's rotindex can replace it.
  if (m.cell_method == 2) f.write_record({"mv rotindex.rmat ", temperature, orientation});
  f.write_record({"nprocess ", temperature, "K_*.kcd", " ", temperature, orientation,
                  " nogui noxdisp > ", "nprocess_", processing, "K.out"});
  f.write_record({"cat ", "nprocess_", processing, "K.out"});
}

void write_phichi_indexing(float t_current, output_file& f) {
  const std::string temperature = integer(t_whole(t_current), 3);
  f.write_record({"phichi ", temperature, "K_*.kcd  > ", temperature, "K_dirax_cell.out"});
  // Copied under the point's temperature, since the next point's phichi works with the same file
  // name.
  f.write_record({"cp phichi.rmat phichi_", short_temperature(t_current), ".rmat"});
}

void write_cell_determination(const kappa_ccd_module& m, output_file& f) {
  // Tested before cell_method, which says nothing when no indexing was chosen. The closing lines
  // below are written either way, so the section always ends with a separator.
  if (m.index_cells != 0) {
    const std::string_view method = m.cell_method == 1 ? "denzoindex" : "rotindex";
    f.write_record("echo ' '");
    f.write_record({"echo ' >>>>> Cell parameters determination with ", method, "'"});
    f.write_record("echo ' '");
    for_each_point(m, [&](float t_current) {
      f.write_record("echo ''");
      f.write_record({"echo ' >>> TK: ", fixed(t_current, 6, 2),
                      " K ...................................'"});
      if (m.omega_scans != 0) {
        write_omega_indexing(m, t_current, method, f);
      } else if (m.phichi_scans != 0) {
        write_phichi_indexing(t_current, f);
      }
      f.write_record(" ");
    });
  }
  f.write_records({"echo ' '", "echo ' >>>>> End of automatic indexation '", "echo ' '",
                   "echo ' '", script_separator, "echo ' '"});
}

}  // namespace

std::string escape_single_quotes(std::string_view text) {
  std::string out;
  // Enough for text without quotes; each quote grows from one character to four, and the string
  // then extends itself.
  out.reserve(text.size());
  for (char ch : text) {
    if (ch == '\'') {
      out += "'\\''";
    } else {
      out += ch;
    }
  }
  return out;
}

std::string space_group_word(std::string_view space_group) {
  auto is_plain = [](char ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
           ch == '/' || ch == '-' || ch == '+' || ch == '.' || ch == ':' || ch == '_';
  };
  // One character outside the list is enough to quote the whole text: P21/c stays as it is, P 21/c
  // becomes 'P 21/c'. An empty text counts as plain and is returned empty.
  bool plain = true;
  for (char ch : space_group) plain = plain && is_plain(ch);
  if (plain) return std::string(space_group);
  std::string quoted = "'";
  quoted += escape_single_quotes(space_group);
  quoted += '\'';
  return quoted;
}

// An open failure returns before anything is written. The final flush leaves the file open because
// ask_continue may still append to it.
status create_manip_kccd(const kappa_ccd_module& m, session& s) {
  output_file& f = s.files.manip_kccd;
  RETURN_IF_ERROR(f.open("manip.kccd"));
  write_title_and_summary(m, f);
  write_data_collection(m, f);
  write_cell_determination(m, f);
  return f.flush();
}

// Goes through the script line by line and keeps the lines that start with a label of the table
// and end with the closing quote. The counts, the times and the phi/chi scan width have no row
// there, so they are not returned.
std::vector<shown_value> shown_in_summary(std::string_view script) {
  std::vector<shown_value> shown;
  std::size_t at = 0;
  while (at < script.size()) {
    std::size_t end = script.find('\n', at);
    // A last line without a newline runs to the end of the text, and the position then moves past
    // it and ends the loop.
    if (end == std::string_view::npos) end = script.size();
    std::string_view line = script.substr(at, end - at);
    at = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    for (const summary_value& row : summary_values) {
      if (!line.starts_with(row.label) || !line.ends_with('\'')) continue;
      // The length cannot go below zero: the labels end in a blank, so a line that also ends in a
      // quote is at least one character longer.
      std::string_view value = line.substr(row.label.size(), line.size() - row.label.size() - 1);
      // A value of blanks only is cut to an empty text and still listed.
      value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
      shown.push_back({row.field, std::string(value)});
    }
    // If no scans are executed, the first separator is the one after the cell determination. Those
    // lines are read as well, but none of them starts with a summary label.
    if (line == script_separator) break;  // the summary is over
  }
  return shown;
}

}  // namespace vtcollect
