#include "answers/answers_check.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <sstream>
#include <streambuf>

#include "console/discarding_buffer.h"
#include "experiment/kappa_ccd_module.h"
#include "questions/questions.h"
#include "run/run_sequence.h"
#include "session/session.h"
#include "text/fields.h"
#include "text/shown_text.h"

namespace vtcollect {
namespace {

constexpr std::string_view said = "vtcollect: --answers-from: ";

// The files of a run that lie beside its record: all but TK_input itself,
// in the order of output_files::names.
constexpr std::size_t run_files_beside = output_files::names.size() - 1;

// How much of a run's file is kept beyond the size of the file beside it:
// enough to show the first line that differs.
constexpr std::size_t kept_beyond = 4096;

// How much of a line a message shows.
constexpr std::size_t shown_line = 100;

// The candidates for one value: the thousandths around it that the record
// rounds to it.
constexpr int thousandths_around = 5;

// The most runs of the search for the values that the record rounded:
// each real tried with its neighbours alone and then one after another, and
// the pairs of initial temperature and step (300 runs, 3.5 s and 20 MB for
// the largest plan, 2801 points of phi/chi scans, with the nine reals).
int most_trial_runs() {
  constexpr int neighbours = 2 * thousandths_around;
  constexpr int pairs = (neighbours + 1) * (neighbours + 1) - 1;
  return 2 * static_cast<int>(real_questions()) * neighbours + pairs;
}

// What one run of some answers wrote, file by file.
struct written {
  bool ended_normally = false;
  std::array<bool, run_files_beside> opened{};
  std::array<std::string, run_files_beside> kept;  // cut after its limit
  std::array<std::uint64_t, run_files_beside> bytes{};
};

using limits = std::array<std::size_t, run_files_beside>;

// The whole dialogue and every writer on `lines`, read as from a pipe: the
// files of a dry run, which touch nothing, kept in memory up to `keep`.
written run_in_memory(const std::vector<std::string>& lines, const limits& keep) {
  std::string input;
  for (const std::string& line : lines) input += line + "\r\n";
  std::istringstream in(input);
  discarding_buffer nothing;
  std::ostream nowhere(&nothing);
  kappa_ccd_module m;
  session s(in, nowhere, nowhere, run_mode{.dry_run = true, .how_read = reading::plain});
  const auto files = s.files.all();
  for (std::size_t i = 0; i < run_files_beside; ++i) files[i]->keep_in_memory(keep[i]);
  written w;
  w.ended_normally = run_sequence(m, s).is_ok();
  for (std::size_t i = 0; i < run_files_beside; ++i) {
    w.opened[i] = files[i]->opened();
    w.kept[i] = std::string(files[i]->kept());
    w.bytes[i] = files[i]->bytes();
  }
  return w;
}

// The files beside the record, by their place in output_files::names.
using beside_files = std::array<const file_beside*, run_files_beside>;

// The next record of `rest`, with its CR LF (the last one may lack it).
std::optional<std::string_view> next_record(std::string_view& rest) {
  if (rest.empty()) return std::nullopt;
  const std::size_t end = rest.find("\r\n");
  const std::size_t n = end == std::string_view::npos ? rest.size() : end + 2;
  const std::string_view r = rest.substr(0, n);
  rest.remove_prefix(n);
  return r;
}

// How near a run came to the files beside the record: all the same, or
// how many of their bytes stand in records that are the same at the same
// place (a value that moves every point's temperature counts for more than
// one that changes a single line).
struct agreement {
  bool same = false;
  std::uint64_t agreeing = 0;
};

agreement measure(const written& w, const beside_files& beside) {
  agreement a{w.ended_normally, 0};
  if (!w.ended_normally) return a;
  for (std::size_t i = 0; i < run_files_beside; ++i) {
    if (beside[i] == nullptr) continue;
    const std::string& held = beside[i]->bytes;
    std::string_view h = held;
    std::string_view k = w.kept[i];
    for (auto hr = next_record(h), kr = next_record(k); hr && kr;
         hr = next_record(h), kr = next_record(k)) {
      if (*hr == *kr) a.agreeing += hr->size();
    }
    if (!(w.opened[i] && w.bytes[i] == held.size() && w.kept[i] == held)) a.same = false;
  }
  return a;
}

std::string shown_record(std::string_view r) {
  const bool ended = r.ends_with("\r\n");
  if (ended) r.remove_suffix(2);
  return "\"" + shown_text(r, shown_line) + "\"" + (ended ? "" : " without its CR LF");
}

// The first line where the file beside the record and what the answers
// write part, said; none when they are the same.
std::optional<std::string> first_difference(const file_beside& f, std::string_view run) {
  std::string_view held = f.bytes;
  for (std::size_t line = 1;; ++line) {
    const std::optional<std::string_view> h = next_record(held);
    const std::optional<std::string_view> w = next_record(run);
    if (!h && !w) return std::nullopt;
    if (h == w) continue;
    const std::string at = std::to_string(line);
    const std::string before = std::to_string(line - 1);
    std::string what = !h   ? "it ends after line " + before + ", they write line " + at +
                                  " as " + shown_record(*w)
                       : !w ? "line " + at + " holds " + shown_record(*h) +
                                  ", they end after line " + before
                            : "line " + at + " holds " + shown_record(*h) + ", they write " +
                                  shown_record(*w);
    return std::string(said) + f.shown + " is not what the printed answers write: " + what + ".";
  }
}

// ---- the label, which the record keeps in its first 16 characters

constexpr std::string_view list_title = "! TITLE: ";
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
  // The lists hold it as it is; the script, quoted for the shell.
  constexpr std::array<std::size_t, 6> order = {2, 3, 4, 5, 6, 1};
  for (const std::size_t i : order) {
    if (beside[i] == nullptr) continue;
    const std::optional<std::string> label = label_in(*beside[i], i != 1);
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

// The values that give the files again when given a third decimal, or
// none. First each value alone, which finds the one that the record rounded
// whatever its effect. Then the initial temperature with the step, which
// together set every point's temperature: of all their pairs (either may
// stay as recorded), the one that gives the files, or else the nearest
// (measure()) is kept. Last, one value after another, each kept when it
// brings the run nearer, until they are the same or the trials run out.
std::optional<std::vector<value_found>> search_rounded(const repeated_answers& printed,
                                                       std::vector<std::string> lines,
                                                       agreement now, const limits& keep,
                                                       const beside_files& beside) {
  int runs = 0;
  const int most_runs = most_trial_runs();
  // How the run goes with these values changed; none when no trial is left.
  auto trial = [&](const std::vector<value_found>& values) -> std::optional<agreement> {
    if (runs == most_runs) return std::nullopt;
    ++runs;
    std::vector<std::string> changed = lines;
    for (const value_found& v : values) changed[v.line] = v.text;
    return measure(run_in_memory(changed, keep), beside);
  };
  auto candidates = [&](std::size_t i) {
    const question_row& row = row_of(printed.asked[i]);
    return row.kind == answer_kind::real ? values_rounded_as(row, printed.lines[i])
                                         : std::vector<std::string>{};
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    for (const std::string& value : candidates(i)) {
      const std::optional<agreement> a = trial({{i, value}});
      if (a && a->same) return std::vector<value_found>{{i, value}};
    }
  }

  std::vector<value_found> found;
  auto line_of = [&](question_id id) {
    return static_cast<std::size_t>(
        std::find(printed.asked.begin(), printed.asked.end(), id) - printed.asked.begin());
  };
  const std::size_t initial = line_of(question_id::t_initial);
  const std::size_t step = line_of(question_id::t_step);
  // Either may be as recorded.
  auto as_recorded_or = [&](std::size_t line) {
    std::vector<std::string> values = candidates(line);
    values.insert(values.begin(), lines[line]);
    return values;
  };
  std::vector<value_found> nearest;
  for (const std::string& i : as_recorded_or(initial)) {
    for (const std::string& s : as_recorded_or(step)) {
      if (i == lines[initial] && s == lines[step]) continue;
      std::vector<value_found> pair;
      if (i != lines[initial]) pair.push_back({initial, i});
      if (s != lines[step]) pair.push_back({step, s});
      const std::optional<agreement> a = trial(pair);
      if (a && a->same) return pair;
      if (a && a->agreeing > now.agreeing) {
        now = *a;
        nearest = pair;
      }
    }
  }
  for (const value_found& v : nearest) lines[v.line] = v.text;
  found = nearest;

  for (std::size_t i = 0; i < lines.size() && !now.same; ++i) {
    for (const std::string& value : candidates(i)) {
      if (value == lines[i]) continue;
      const std::optional<agreement> a = trial({{i, value}});
      if (!a || !(a->same || a->agreeing > now.agreeing)) continue;
      now = *a;
      lines[i] = value;
      std::erase_if(found, [i](const value_found& v) { return v.line == i; });
      found.push_back({i, value});
      if (now.same) break;
    }
  }
  if (!now.same) return std::nullopt;
  std::sort(found.begin(), found.end(),
            [](const value_found& a, const value_found& b) { return a.line < b.line; });
  return found;
}

}  // namespace

std::vector<std::string> check_files_beside(const recorded_answers& recorded,
                                            const repeated_answers& printed,
                                            const std::vector<file_beside>& files,
                                            std::string_view record) {
  // Lines ended by LF alone, as a transfer in ASCII mode to the Linux PC
  // leaves them, are compared as the CR LF that a run writes.
  std::vector<file_beside> as_written = files;
  std::vector<std::string> lf_alone;
  for (file_beside& f : as_written) {
    if (f.bytes.find('\r') != std::string::npos || f.bytes.find('\n') == std::string::npos) {
      continue;
    }
    std::string with_cr;
    with_cr.reserve(f.bytes.size() + f.bytes.size() / 16);
    for (const char ch : f.bytes) {
      if (ch == '\n') with_cr += '\r';
      with_cr += ch;
    }
    f.bytes = std::move(with_cr);
    lf_alone.push_back(f.name);
  }
  beside_files beside{};
  limits keep{};
  for (const file_beside& f : as_written) {
    const auto at = std::find(output_files::names.begin(), output_files::names.end(), f.name);
    const auto i = static_cast<std::size_t>(at - output_files::names.begin());
    if (i >= run_files_beside) continue;
    beside[i] = &f;
    keep[i] = f.bytes.size() + kept_beyond;
  }
  if (std::all_of(beside.begin(), beside.end(), [](const file_beside* f) { return !f; })) {
    return {};
  }
  const std::string of_record = std::string(said) + std::string(record) + ": ";
  const written run = run_in_memory(printed.lines, keep);
  if (!run.ended_normally) {
    return {of_record + "a plain run of the printed answers ends on an error, so the files "
                        "beside it were not compared."};
  }
  // A file that these answers would not write is another run's.
  for (std::size_t i = 0; i < run_files_beside; ++i) {
    if (!run.opened[i]) beside[i] = nullptr;
  }
  std::vector<std::string> said_lines;
  std::string ended_by_lf;
  std::size_t lf_files = 0;
  for (std::size_t i = 0; i < run_files_beside; ++i) {
    if (beside[i] == nullptr ||
        std::find(lf_alone.begin(), lf_alone.end(), beside[i]->name) == lf_alone.end()) {
      continue;
    }
    ended_by_lf += (lf_files++ == 0 ? "" : ", ") + beside[i]->shown;
  }
  if (lf_files > 0) {
    said_lines.push_back(std::string(said) + ended_by_lf +
                         (lf_files == 1 ? " ends its" : " end their") +
                         " lines with LF alone (as carried in ASCII mode), where a run ends them "
                         "with CR LF: compared line by line.");
  }
  const std::size_t differing_from = said_lines.size();
  for (std::size_t i = 0; i < run_files_beside; ++i) {
    if (beside[i] == nullptr) continue;
    if (std::optional<std::string> d = first_difference(*beside[i], run.kept[i])) {
      said_lines.push_back(std::move(*d));
    }
  }
  if (said_lines.size() == differing_from) return said_lines;

  std::vector<std::string> lines = printed.lines;
  // The label is the first answer, and asked in every run.
  const fixed_text<16>& label_recorded = recorded[question_id::label];
  const std::string label_record = "record " + std::to_string(record_number(question_id::label));
  if (label_recorded == fixed_text<16>()) {
    // A comma gives the files of a run that took one for the label, as the
    // record's loss already says.
    lines[0] = ",";
  } else if (const std::optional<std::string> label = label_cut(label_recorded, beside)) {
    lines[0] = quoted_answer(*label);
    said_lines.push_back(of_record + label_record + " keeps the first 16 characters of the " +
                         "label; the files beside it hold all " + std::to_string(label->size()) +
                         ", \"" + shown_text(*label) + "\": write " +
                         shown_text(lines[0], 2 * fixed_text<64>::size() + 2) + " on line 1.");
  }
  const agreement now = measure(run_in_memory(lines, keep), beside);
  if (now.same) return said_lines;
  const std::optional<std::vector<value_found>> found =
      search_rounded(printed, lines, now, keep, beside);
  if (!found) {
    said_lines.push_back(
        of_record + "the printed answers do not give the files beside it again, nor do the " +
        "values of the record given a third decimal: the files may have been edited or come " +
        "from another run, or an answer had more decimals.");
    return said_lines;
  }
  for (const value_found& v : *found) {
    const question_row& row = row_of(printed.asked[v.line]);
    const std::string line = printed.lines[v.line];
    said_lines.push_back(of_record + "record " + std::to_string(record_number(row.id)) +
                         " rounds " +
                         std::string(row.what) + " to " +
                         two_decimals(*number_in(line.substr(0, line.find(' ')))) +
                         "; the files beside it were written with " + v.text + ": write " +
                         v.text + " on line " + std::to_string(v.line + 1) + ".");
  }
  return said_lines;
}

}  // namespace vtcollect
