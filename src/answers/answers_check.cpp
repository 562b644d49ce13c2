#include "answers/answers_check.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "answers/plan_shown.h"
#include "command_file/command_file_points.h"
#include "driver_script/manip_kccd.h"
#include "experiment/acquisition_plan.h"
#include "experiment/kappa_ccd_module.h"
#include "questions/questions.h"
#include "run/run_sequence.h"
#include "session/session.h"
#include "text/fields.h"
#include "text/shown_text.h"

namespace vtcollect {
namespace {


// The files of a run that lie beside its record: all but TK_input itself,
// in the order of output_files::names.
constexpr std::size_t run_files_beside = output_files::names.size() - 1;

// How much of a line a message shows.
constexpr std::size_t shown_line = 100;

// The candidates for one value: the thousandths around it that the record
// rounds to it.
constexpr int thousandths_around = 5;

// The files beside the record, by their place in output_files::names.
// With the points of the nkcd.cmd beside, counted once: a resumed
// experiment's holds the plan's last points alone.
struct beside_files {
  std::array<const file_beside*, run_files_beside> files{};
  std::int32_t command_file_points = 0;

  const file_beside*& operator[](std::size_t i) { return files[i]; }
  const file_beside* operator[](std::size_t i) const { return files[i]; }
  auto begin() const { return files.begin(); }
  auto end() const { return files.end(); }
};

// What one run of some answers wrote, file by file, against the files
// beside the record.
struct written {
  bool ended_normally = false;
  bool stopped = false;  // at its first parting
  std::array<bool, run_files_beside> opened{};
  std::array<std::optional<std::uint64_t>, run_files_beside> parted_at{};
  std::array<std::string, run_files_beside> kept;  // from the record where it parts
  std::array<std::uint64_t, run_files_beside> bytes{};
  kappa_ccd_module m;  // as the run left it
};

// Thrown to end a run where its files part from those beside.
struct parted_here {};

// The whole dialogue and every writer on `lines`, read as from a pipe: the
// files of a dry run, which touch nothing, each compared as it is written
// with the file beside of its name. With `stop`, the run ends at the first
// parting: answers whose files part there prove nothing.
written run_compared(const std::vector<std::string>& lines, const beside_files& beside,
                     bool stop) {
  memory_run r(lines);
  written w;
  kappa_ccd_module& m = w.m;
  const auto files = r.s().files.all();
  r.s().command_file_points = beside.command_file_points;
  for (std::size_t i = 0; i < run_files_beside; ++i) {
    if (beside[i] == nullptr) continue;
    files[i]->compare_with(beside[i]->bytes, [stop] {
      if (stop) throw parted_here{};
    });
  }
  try {
    w.ended_normally = r.run(m).is_ok();
  } catch (const parted_here&) {
    w.stopped = true;
  }
  for (std::size_t i = 0; i < run_files_beside; ++i) {
    w.opened[i] = files[i]->opened();
    w.parted_at[i] = files[i]->parted_at();
    w.kept[i] = std::string(files[i]->kept());
    w.bytes[i] = files[i]->bytes();
  }
  return w;
}

// How far a run agrees with the files beside the record, in the order a run
// writes its files: the file and the byte where they first part, as one
// number; `all_same` when every file compared is the same.
using reach = std::uint64_t;
constexpr reach all_same = std::numeric_limits<reach>::max();

// A file beside the record holds at most 2^25 bytes (answers_from.cpp).
reach reach_at(std::size_t file, std::uint64_t at) {
  return (static_cast<std::uint64_t>(file) << 32) | at;
}

reach reach_of(const written& w, const beside_files& beside) {
  if (!w.ended_normally && !w.stopped) return 0;
  for (std::size_t i = 0; i < run_files_beside; ++i) {
    if (beside[i] == nullptr) continue;
    if (!w.opened[i]) return reach_at(i, 0);
    if (w.parted_at[i]) return reach_at(i, *w.parted_at[i]);
    if (w.bytes[i] < beside[i]->bytes.size()) return reach_at(i, w.bytes[i]);
  }
  return all_same;
}

// The next record of `rest`, with its CR LF (the last one may lack it).
std::optional<std::string_view> next_record(std::string_view& rest) {
  if (rest.empty()) return std::nullopt;
  const std::size_t end = rest.find("\r\n");
  const std::size_t n = end == std::string_view::npos ? rest.size() : end + 2;
  const std::string_view r = rest.substr(0, n);
  rest.remove_prefix(n);
  return r;
}

std::string shown_record(std::string_view r) {
  const bool ended = r.ends_with("\r\n");
  if (ended) r.remove_suffix(2);
  return "\"" + shown_text(r, shown_line) + "\"" + (ended ? "" : " without its CR LF");
}

// The first line where the file beside the record and what the answers
// write part, said; none when they are the same.
std::optional<std::string> first_difference(const file_beside& f, const written& w,
                                             std::size_t i, const check_voice& voice) {
  const std::string_view held_all = f.bytes;
  // The record where they part: what the run wrote before it is what the
  // file holds.
  std::size_t record_at = 0;
  if (w.parted_at[i]) {
    const std::size_t at = static_cast<std::size_t>(*w.parted_at[i]);
    record_at = at == 0 ? 0 : held_all.rfind('\n', at - 1) + 1;  // npos + 1 is 0
  } else if (w.bytes[i] < held_all.size()) {
    record_at = static_cast<std::size_t>(w.bytes[i]);
  } else {
    return std::nullopt;
  }
  const std::size_t line = 1 + static_cast<std::size_t>(
                                   std::count(held_all.begin(), held_all.begin() + record_at, '\n'));
  std::string_view held = held_all.substr(record_at);
  std::string_view run = w.kept[i];
  const std::optional<std::string_view> h = next_record(held);
  const std::optional<std::string_view> r = next_record(run);
  const std::string at = std::to_string(line);
  const std::string before = std::to_string(line - 1);
  const std::string what =
      !h   ? "it ends after line " + before + ", they write line " + at + " as " + shown_record(*r)
      : !r ? "line " + at + " holds " + shown_record(*h) + ", they end after line " + before
           : "line " + at + " holds " + shown_record(*h) + ", they write " + shown_record(*r);
  return std::string(voice.prefix) + f.shown + " is not what " + std::string(voice.answers) +
         " write: " + what + ".";
}

// ---- the label, which the record keeps in its first 16 characters

constexpr std::string_view list_title = "! TITLE: ";
// Where the label is looked for: the lists hold it as it is, so they come
// first; the script (manip.kccd), quoted for the shell.
constexpr std::size_t script = 1;
constexpr std::array<std::size_t, 6> label_sources = {2, 3, 4, 5, 6, script};
constexpr std::string_view script_label = "echo ' >>>>> EXPERIMENT LABEL:    ";

// The label as a list's header or the script's summary holds it, its
// trailing blanks dropped; none when the file holds no such record.
std::optional<std::string> label_in(const file_beside& f, bool is_list) {
  std::string_view rest = f.bytes;
  // A list's header is its first record; the script's summary has the
  // label within its first 17.
  for (int n = 0; n < (is_list ? 1 : 17); ++n) {
    const std::optional<std::string_view> r = next_record(rest);
    if (!r || !r->ends_with("\r\n")) return std::nullopt;
    std::string_view text = r->substr(0, r->size() - 2);
    if (is_list && text.starts_with(list_title)) return std::string(text.substr(list_title.size()));
    if (!is_list && text.starts_with(script_label) && text.ends_with("'")) {
      text = text.substr(script_label.size(), text.size() - script_label.size() - 1);
      // An apostrophe is written '\'' there, for the shell.
      std::string label;
      for (std::size_t i = 0; i < text.size(); ++i) {
        label += text[i];
        if (text.substr(i, 4) == "'\\''") i += 3;
      }
      return label;
    }
  }
  return std::nullopt;
}

// The label that the files beside the record hold when it is longer than
// the 16 characters the record keeps of it.
std::optional<std::string> label_cut(const fixed_text<16>& recorded, const beside_files& beside) {
  if (recorded == fixed_text<16>()) return std::nullopt;  // none was given
  for (const std::size_t i : label_sources) {
    if (beside[i] == nullptr) continue;
    const std::optional<std::string> label = label_in(*beside[i], i != script);
    if (!label) continue;
    if (label->size() > recorded.size() && label->size() <= fixed_text<64>::size() &&
        std::string_view(*label).substr(0, recorded.size()) == recorded.view()) {
      return label;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

// ---- values that the record rounds to two decimals

// Thousandths as a number is typed: "0.125", "-100.005".
std::string thousandths_text(long long t) {
  const long long a = t < 0 ? -t : t;
  std::string decimals = std::to_string(a % 1000);
  decimals.insert(0, 3 - decimals.size(), '0');
  return (t < 0 ? "-" : "") + std::to_string(a / 1000) + "." + decimals;
}

std::optional<float> number_in(std::string_view text) {
  float x = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), x);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return x;
}

std::string two_decimals(float x) {
  std::string t = fixed(x, 16, 2);
  return t.substr(t.find_first_not_of(' '));
}

// The values with a third decimal that the record would keep as the one on
// this answer line, and that its question takes.
std::vector<std::string> values_rounded_as(const question_row& row, std::string_view line) {
  const std::optional<float> x = number_in(line.substr(0, line.find(' ')));
  if (!x) return {};
  const std::string recorded = two_decimals(*x);
  const long long hundredths = std::llround(static_cast<double>(*x) * 100);
  std::vector<std::string> values;
  for (int d = -thousandths_around; d <= thousandths_around; ++d) {
    if (d == 0) continue;
    const std::string text = thousandths_text(hundredths * 10 + d);
    const float c = *number_in(text);
    if (two_decimals(c) != recorded) continue;
    if (row.low < row.high && !(c >= row.low && c <= row.high)) continue;
    values.push_back(text);
  }
  return values;
}

struct value_found {
  std::size_t line = 0;  // from 0
  std::string text;
};

// A value that an answer line may give: as printed, or with a third decimal
// that the record rounds alike.
struct option {
  std::string text;
  float value = 0;
};

// The values one real answer may give, as printed first; a question not
// asked keeps the value of the record.
struct answer_options {
  std::optional<std::size_t> line;
  std::vector<option> options;
};

answer_options options_of(const repeated_answers& printed, const kappa_ccd_module& as_printed,
                          question_id id) {
  const question_row& row = row_of(id);
  answer_options a;
  const auto at = std::find(printed.asked.begin(), printed.asked.end(), id);
  if (at == printed.asked.end()) {
    a.options.push_back({"", as_printed.*row.real});
    return a;
  }
  a.line = static_cast<std::size_t>(at - printed.asked.begin());
  const std::string& line = printed.lines[*a.line];
  const std::string text = line.substr(0, line.find(' '));
  if (const std::optional<float> x = number_in(text)) a.options.push_back({text, *x});
  for (const std::string& v : values_rounded_as(row, line)) a.options.push_back({v, *number_in(v)});
  return a;
}

// The options of the three answers that make the series of points.
struct series_options {
  const answer_options& initial;
  const answer_options& final;
  const answer_options& step;
};

// The step walks from the initial temperature towards the final one, as
// the dialogue turns it.
void set_series(kappa_ccd_module& m, const series_options& o, std::size_t i, std::size_t f,
                std::size_t s) {
  m.t_initial = o.initial.options[i].value;
  m.t_final = o.final.options[f].value;
  const float typed = o.step.options[s].value;
  const bool against =
      (m.t_final < m.t_initial && typed > 0) || (m.t_final > m.t_initial && typed < 0);
  m.t_step = against ? -typed : typed;
}

struct series_choice {
  std::size_t i, f, s;
  std::int32_t n;
  float t_step;
};
// The series whose points the files show. What follows depends on their
// count and the step alone: one of each.
std::vector<series_choice> series_shown(const series_options& o, const plan_shown& shown,
                                        kappa_ccd_module& m) {
  std::vector<series_choice> series;
  for (std::size_t i = 0; i < o.initial.options.size(); ++i) {
    for (std::size_t f = 0; f < o.final.options.size(); ++f) {
      for (std::size_t s = 0; s < o.step.options.size(); ++s) {
        set_series(m, o, i, f, s);
        compute_plan(m);
        if (std::any_of(series.begin(), series.end(), [&m](const series_choice& c) {
              return c.n == m.n_temperatures && c.t_step == m.t_step;
            })) {
          continue;
        }
        if (shown.shows_points_of(m)) series.push_back({i, f, s, m.n_temperatures, m.t_step});
      }
    }
  }
  return series;
}

// The frame and scan widths whose frames per scan the files show, of
// distinct counts.
std::vector<std::pair<std::size_t, std::size_t>> widths_shown(const answer_options& frame,
                                                              const answer_options& scan,
                                                              const plan_shown& shown,
                                                              kappa_ccd_module& m) {
  std::vector<std::pair<std::size_t, std::size_t>> widths;
  std::vector<std::int32_t> frame_counts;
  for (std::size_t w = 0; w < frame.options.size(); ++w) {
    for (std::size_t c = 0; c < scan.options.size(); ++c) {
      m.frame_width = frame.options[w].value;
      m.scan_width = scan.options[c].value;
      compute_plan(m);
      if (std::find(frame_counts.begin(), frame_counts.end(), m.frames_per_scan) !=
              frame_counts.end() ||
          !shown.shows_frames_of(m)) {
        continue;
      }
      frame_counts.push_back(m.frames_per_scan);
      widths.emplace_back(w, c);
    }
  }
  return widths;
}

// The values with a third decimal that give the files beside the record
// again, or none, for `lines` (the printed answers, the label perhaps taken
// from the files) that a plain run turned into `as_printed`. A third
// decimal shows in the files only through the plan (plan_shown.h), so each
// value is found from what the files show of it: the initial and final
// temperatures with the step, from the points; the widths, from the frames
// per scan; the time per frame, from the scan records; then these with the
// speed, from the summary's totals. The distance and the ending
// temperature show with two decimals alone: as printed. Each stage keeps
// what its facts leave open, the values as printed first, and the first
// values that pass every stage are proven by one run compared with the
// files: one run, however many values lost their third decimal.
std::optional<std::vector<value_found>> values_shown(const repeated_answers& printed,
                                                     std::vector<std::string> lines,
                                                     const kappa_ccd_module& as_printed,
                                                     const beside_files& beside) {
  std::vector<run_file_view> files;
  for (std::size_t i = 0; i < run_files_beside; ++i) {
    if (beside[i] != nullptr) files.push_back({output_files::names[i], beside[i]->bytes});
  }
  const plan_shown shown(files);
  auto options = [&](question_id id) { return options_of(printed, as_printed, id); };
  const answer_options initial = options(question_id::t_initial);
  const answer_options final = options(question_id::t_final);
  const answer_options step = options(question_id::t_step);
  const answer_options speed = options(question_id::ramp_speed);
  const answer_options frame = options(question_id::frame_width);
  const answer_options scan = options(question_id::scan_width);
  const answer_options time = options(question_id::time_per_frame);
  for (const answer_options* a : {&initial, &final, &step, &speed, &frame, &scan, &time}) {
    if (a->options.empty()) return std::nullopt;
  }
  kappa_ccd_module m = as_printed;
  const series_options temperatures{initial, final, step};
  const std::vector<series_choice> series = series_shown(temperatures, shown, m);
  const std::vector<std::pair<std::size_t, std::size_t>> widths =
      widths_shown(frame, scan, shown, m);
  std::vector<std::size_t> times;
  for (std::size_t t = 0; t < time.options.size(); ++t) {
    m.time_per_frame = time.options[t].value;
    if (shown.shows_scan_time_of(m)) times.push_back(t);
  }

  std::vector<std::pair<const answer_options*, std::size_t>> chosen;
  auto choose = [&]() -> bool {
    for (const series_choice& p : series) {
      set_series(m, temperatures, p.i, p.f, p.s);
      for (const auto& [w, c] : widths) {
        m.frame_width = frame.options[w].value;
        m.scan_width = scan.options[c].value;
        for (const std::size_t t : times) {
          m.time_per_frame = time.options[t].value;
          compute_plan(m);
          if (!shown.shows_acquisition_of(m)) continue;
          for (std::size_t v = 0; v < speed.options.size(); ++v) {
            m.ramp_speed = speed.options[v].value;
            compute_plan(m);
            if (!shown.shows_control_of(m)) continue;
            chosen = {{&initial, p.i}, {&final, p.f}, {&step, p.s}, {&speed, v},
                      {&frame, w},     {&scan, c},    {&time, t}};
            return true;
          }
        }
      }
    }
    return false;
  };
  if (!choose()) return std::nullopt;

  std::vector<value_found> found;
  for (const auto& [a, k] : chosen) {
    if (k == 0 || !a->line) continue;
    found.push_back({*a->line, a->options[k].text});
    lines[*a->line] = a->options[k].text;
  }
  // The printed answers were compared already.
  if (lines == printed.lines) return std::nullopt;
  if (reach_of(run_compared(lines, beside, true), beside) != all_same) return std::nullopt;
  std::sort(found.begin(), found.end(),
            [](const value_found& a, const value_found& b) { return a.line < b.line; });
  return found;
}

// ---- what the files beside the record were written with

// The values that the script's summary and the lists show otherwise than
// the record, as answers: the label, and the reals to two decimals. A value
// the record holds shows the same; one that shows otherwise tells that the
// record or the files were changed since the run, or that they come from
// different runs.
std::vector<value_found> shown_otherwise(const recorded_answers& recorded,
                                         const repeated_answers& printed,
                                         const beside_files& beside) {
  std::vector<value_found> found;
  for (std::size_t line = 0; line < printed.asked.size(); ++line) {
    const question_row& row = row_of(printed.asked[line]);
    if (row.id == question_id::label) {
      std::optional<std::string> label;
      for (const std::size_t i : label_sources) {
        if (beside[i] != nullptr && (label = label_in(*beside[i], i != script))) break;
      }
      if (!label || label->size() > fixed_text<64>::size()) continue;
      // The record keeps its first 16 characters, blanks after it.
      std::string first = label->substr(0, fixed_text<16>::size());
      first.resize(fixed_text<16>::size(), ' ');
      if (first != recorded[row.id].view()) found.push_back({line, quoted_answer(*label)});
      continue;
    }
    if (row.recorded != recorded_as::real || beside[script] == nullptr ||
        recorded.is_too_wide(row.id)) {
      continue;
    }
    for (const shown_value& v : shown_in_summary(beside[script]->bytes)) {
      if (v.field != row.real) continue;
      const std::optional<float> x = number_in(v.text);
      if (x && v.text != two_decimals(recorded.values.*row.real)) {
        found.push_back({line, v.text});
      }
    }
  }
  return found;
}

// The files beside the record by their place among the run's files. Lines
// ended by LF alone, as a transfer in ASCII mode to the Linux PC leaves
// them, are compared as the CR LF that a run writes: such a file is copied
// into `with_cr` and named in `lf_alone`.
beside_files files_as_written(const std::vector<file_beside>& files,
                              std::vector<file_beside>& with_cr,
                              std::vector<std::string>& lf_alone) {
  with_cr.reserve(files.size());  // no move: `beside` points into it
  std::vector<const file_beside*> as_written;
  for (const file_beside& f : files) {
    if (f.bytes.find('\r') != std::string::npos || f.bytes.find('\n') == std::string::npos) {
      as_written.push_back(&f);
      continue;
    }
    file_beside& c = with_cr.emplace_back(file_beside{f.name, f.shown, {}});
    c.bytes.reserve(f.bytes.size() + f.bytes.size() / 16);
    for (const char ch : f.bytes) {
      if (ch == '\n') c.bytes += '\r';
      c.bytes += ch;
    }
    as_written.push_back(&c);
    lf_alone.push_back(f.name);
  }
  beside_files beside{};
  for (const file_beside* f : as_written) {
    const auto at = std::find(output_files::names.begin(), output_files::names.end(), f->name);
    const auto i = static_cast<std::size_t>(at - output_files::names.begin());
    if (i < run_files_beside) beside[i] = f;
  }
  if (beside[0] != nullptr) {
    beside.command_file_points =
        static_cast<std::int32_t>(find_points(beside[0]->bytes).points.size());
  }
  return beside;
}

// What is said of the compared files whose lines end by LF alone.
std::optional<std::string> ended_by_lf(const beside_files& beside,
                                       const std::vector<std::string>& lf_alone,
                                       const check_voice& voice) {
  std::string named;
  std::size_t lf_files = 0;
  for (std::size_t i = 0; i < run_files_beside; ++i) {
    if (beside[i] == nullptr ||
        std::find(lf_alone.begin(), lf_alone.end(), beside[i]->name) == lf_alone.end()) {
      continue;
    }
    named += (lf_files++ == 0 ? "" : ", ") + beside[i]->shown;
  }
  if (lf_files == 0) return std::nullopt;
  return std::string(voice.prefix) + named + (lf_files == 1 ? " ends its" : " end their") +
         " lines with LF alone (as carried in ASCII mode), where a run ends them " +
         "with CR LF: compared line by line.";
}

// What was said of the label's loss goes: the files prove the label.
void label_found(repeated_answers& answers) {
  for (std::size_t k = answers.losses.size(); k-- > 0;) {
    if (answers.lost[k] != question_id::label) continue;
    answers.losses.erase(answers.losses.begin() + static_cast<std::ptrdiff_t>(k));
    answers.lost.erase(answers.lost.begin() + static_cast<std::ptrdiff_t>(k));
  }
}

// The answers that the files prove replace the printed ones, each said.
void say_found(checked_answers& c, const repeated_answers& printed,
               const std::vector<value_found>& found, const std::string* label_line,
               const std::optional<std::string>& label, const std::string& of_record) {
  const std::string label_record = "record " + std::to_string(record_number(question_id::label));
  if (label) {
    c.answers.lines[0] = answer_file_line(*label_line, question_id::label);
    c.said.push_back(of_record + "line 1 gives the label as the files beside it hold it, all " +
                     std::to_string(characters(*label)) + " characters of \"" +
                     shown_text(*label) + "\"; " + label_record + " keeps its first 16.");
  }
  for (const value_found& v : found) {
    const question_row& row = row_of(printed.asked[v.line]);
    const std::string& line = printed.lines[v.line];
    c.answers.lines[v.line] = answer_file_line(v.text, row.id);
    c.said.push_back(of_record + "line " + std::to_string(v.line + 1) + " gives " + v.text +
                     " as " + std::string(row.what) +
                     ", which gives the files beside it again; record " +
                     std::to_string(record_number(row.id)) + " rounds it to " +
                     two_decimals(*number_in(line.substr(0, line.find(' ')))) + ".");
  }
}

// The files hold other answers than the record: which, as said, when
// those answers give them again.
std::optional<std::string> other_answers(const recorded_answers& recorded,
                                         const repeated_answers& printed,
                                         const beside_files& beside) {
  const std::vector<value_found> other = shown_otherwise(recorded, printed, beside);
  if (other.empty()) return std::nullopt;
  std::vector<std::string> with_other = printed.lines;
  for (const value_found& v : other) with_other[v.line] = v.text;
  if (reach_of(run_compared(with_other, beside, true), beside) != all_same) return std::nullopt;
  std::string which;
  for (std::size_t k = 0; k < other.size(); ++k) {
    const question_row& row = row_of(printed.asked[other[k].line]);
    // The answer without its comment.
    std::string_view held = printed.lines[other[k].line];
    held = held.substr(0, held.find("! "));
    held = held.substr(0, held.find_last_not_of(' ') + 1);
    which += std::string(k == 0 ? "" : k + 1 == other.size() ? " and " : ", ") + "record " +
             std::to_string(record_number(row.id)) + " holds " + shown_text(held) + " as " +
             std::string(row.what) + ", the files " + shown_text(other[k].text);
  }
  return which;
}

}  // namespace

checked_answers check_files_beside(const recorded_answers& recorded,
                                   const repeated_answers& printed,
                                   const std::vector<file_beside>& files,
                                   std::string_view record, const check_voice& voice) {
  checked_answers c;
  c.answers = printed;
  std::vector<file_beside> with_cr;
  std::vector<std::string> lf_alone;
  beside_files beside = files_as_written(files, with_cr, lf_alone);
  if (std::all_of(beside.begin(), beside.end(), [](const file_beside* f) { return !f; })) {
    return c;
  }
  const std::string of_record = std::string(voice.prefix) + std::string(record) + ": ";
  const std::string answers(voice.answers);
  // A verdict that keeps the record's answers, when they are printed.
  const std::string kept = voice.printed ? "; the printed answers are the record's." : ".";
  const written run = run_compared(printed.lines, beside, false);
  if (!run.ended_normally) {
    c.said.push_back(of_record + "a plain run of " + answers + " ends on an error, so the " +
                     "files beside it were not compared.");
    return c;
  }
  // A file that these answers would not write is another run's.
  for (std::size_t i = 0; i < run_files_beside; ++i) {
    if (!run.opened[i]) beside[i] = nullptr;
  }
  c.compared = std::any_of(beside.begin(), beside.end(), [](const file_beside* f) { return f; });
  if (std::optional<std::string> lf = ended_by_lf(beside, lf_alone, voice)) {
    c.said.push_back(std::move(*lf));
  }
  std::vector<std::string> differences;
  for (std::size_t i = 0; i < run_files_beside; ++i) {
    if (beside[i] == nullptr) continue;
    if (std::optional<std::string> d = first_difference(*beside[i], run, i, voice)) {
      differences.push_back(std::move(*d));
    }
  }
  // What the label's record lost is no longer lost once files that hold
  // the label agree with the answers printed: a label that uses all 16
  // characters kept of it was not longer, or it is given in full.
  const bool label_shown = std::any_of(label_sources.begin(), label_sources.end(),
                                       [&beside](std::size_t i) { return beside[i] != nullptr; });
  const fixed_text<16>& label_kept = recorded[question_id::label];
  // A label answered with a comma is no label: what is said of it stays.
  const bool label_full = label_kept != fixed_text<16>() && !label_kept.is_blank() &&
                          label_kept[fixed_text<16>::size() - 1] != ' ';
  if (differences.empty()) {
    c.agree = c.compared;
    if (label_shown && label_full) label_found(c.answers);
    return c;
  }

  std::vector<std::string> lines = printed.lines;
  // The label is the first answer, and asked in every run.
  const fixed_text<16>& label_recorded = recorded[question_id::label];
  std::optional<std::string> label;
  if ((label = label_cut(label_recorded, beside))) lines[0] = quoted_answer(*label);
  const std::optional<std::vector<value_found>> found = values_shown(printed, lines, run.m, beside);
  if (found) {
    say_found(c, printed, *found, label ? &lines[0] : nullptr, label, of_record);
    if (label || (label_shown && label_full)) label_found(c.answers);
    c.agree = true;
    return c;
  }

  // The files hold other answers than the record: which, when those
  // answers give them again.
  if (std::optional<std::string> which = other_answers(recorded, printed, beside)) {
    c.said.push_back(of_record + "the files beside it were written with other answers than " +
                     "it holds: " + *which + ". The record was changed after its run, or the " +
                     "files come from another run" + kept);
    c.said.insert(c.said.end(), differences.begin(), differences.end());
    return c;
  }
  c.said.push_back(of_record + "nothing proves the answers that wrote the files beside it: " +
                   "neither " + answers + " nor the record's values given a third decimal " +
                   "give them again. The files were edited or come from another run, or an " +
                   "answer had more decimals" + kept);
  c.said.insert(c.said.end(), differences.begin(), differences.end());
  return c;
}

}  // namespace vtcollect
