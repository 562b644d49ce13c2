/*
 * Draws a schedule as lines of text, temperature upwards and clock time across. The schedule is
 * first cut into ramps and scan holds that follow one another in time; their extremes fix the row
 * scale, and each piece is then painted into a character grid. Row labels, the axis and the hour
 * labels are added around the finished grid. Clock times are in seconds until the axis is labelled
 * in hours.
 */
#include "plan_report/plan_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vtcollect {
namespace {

constexpr int plot_columns = 64;
constexpr int most_rows = 12;
constexpr int most_clock_steps = 6;
constexpr std::size_t label_width = 5;  // then " |" before the plot

// A part of the plan: the temperature goes from `from` to `to` between two
// clock times, linearly; scans hold it.
struct stretch {
  double start;
  double end;
  double from;
  double to;
  bool scans;
};

// Each point gives a ramp from where the previous one ended, then a hold at its own temperature; a
// last ramp leads to `ending`. A ramp may have no length.
std::vector<stretch> stretches(const schedule& plan, double ending) {
  std::vector<stretch> parts;
  double clock = 0.0;
  double temperature = plan.start_temperature;
  for (const point_times& p : plan.points) {
    const double t = static_cast<double>(p.temperature);
    parts.push_back({clock, p.scans_start, temperature, t, false});
    parts.push_back({p.scans_start, p.scans_end, t, t, true});
    clock = p.scans_end;
    temperature = t;
  }
  parts.push_back({clock, plan.ending_reached, temperature, ending, false});
  return parts;
}

// The step between rows: 1, 2 or 5 K times a power of ten.
double row_step(double low, double high) {
  // Both end rows count: from 300 to 1000 K a step of 50 needs 20 - 6 + 1 = 15 rows, too many, so
  // 100 is taken with 8. The bound on the decade ends the search for any input.
  for (double decade = 1.0;; decade *= 10.0) {
    for (const double unit : {1.0, 2.0, 5.0}) {
      const double step = unit * decade;
      const double rows = std::ceil(high / step) - std::floor(low / step) + 1.0;
      if (rows <= most_rows || decade > 1e12) return step;
    }
  }
}

// The step between the clock's labels, in hours.
double clock_step(double hours) {
  static constexpr double steps[] = {0.25, 0.5,  1,    2,    3,    6,     12,    24,   48,
                                     120,  240,  480,  1200, 2400, 4800,  12000, 24000};
  for (const double step : steps) {
    if (std::floor(hours / step) <= most_clock_steps) return step;
  }
  return std::ceil(hours / most_clock_steps);
}

// Hours as a label: "0", "0.25", "0.5", "12".
std::string hours_text(double hours) {
  const auto hundredths = static_cast<std::int64_t>(std::llround(hours * 100.0));
  std::string text = std::to_string(hundredths / 100);
  if (const std::int64_t rest = hundredths % 100; rest != 0) {
    text += '.';
    text += static_cast<char>('0' + rest / 10);
    if (rest % 10 != 0) text += static_cast<char>('0' + rest % 10);
  }
  return text;
}

void trim_right(std::string& line) {
  // On a line of blanks only, npos + 1 wraps to 0 and the whole line is erased.
  line.erase(line.find_last_not_of(' ') + 1);
}

}  // namespace

std::vector<std::string> plan_picture(const schedule& plan, double ending) {
  const double total = plan.ending_reached;
  // Later steps divide by the total, so it must be finite and above zero.
  if (plan.points.empty() || !std::isfinite(total) || total <= 0) return {};
  const std::vector<stretch> parts = stretches(plan, ending);

  double low = plan.start_temperature;
  double high = low;
  for (const stretch& s : parts) {
    low = std::min({low, s.from, s.to});
    high = std::max({high, s.from, s.to});
  }
  const double step = row_step(low, high);
  const double top = std::ceil(high / step) * step;
  const int rows = static_cast<int>(top / step - std::floor(low / step)) + 1;
  auto row_of = [&](double t) {
    // Row 0 is the hottest. With top 1000 and step 100, 760 K gives floor(2.4 + 0.5) = 2, the row
    // labelled 800.
    return std::clamp(static_cast<int>(std::floor((top - t) / step + 0.5)), 0, rows - 1);
  };

  std::vector<std::string> plot(static_cast<std::size_t>(rows), std::string(plot_columns, ' '));
  for (const stretch& s : parts) {
    // A stretch without length would make `at` divide by zero.
    if (!(s.start < s.end)) continue;
    const char mark = s.scans ? '#' : (s.to > s.from ? '/' : '\\');
    auto at = [&](double clock) {
      return s.from + (s.to - s.from) * (clock - s.start) / (s.end - s.start);
    };
    for (int c = 0; c < plot_columns; ++c) {
      // The column's share of the clock, clipped to this stretch; neighbouring stretches can both
      // draw in one column.
      const double a = std::max(s.start, total * c / plot_columns);
      const double b = std::min(s.end, total * (c + 1) / plot_columns);
      if (!(a < b)) continue;
      const int first = row_of(std::max(at(a), at(b)));
      const int last = row_of(std::min(at(a), at(b)));
      // Filling every row crossed within the column keeps a steep ramp unbroken.
      for (int r = first; r <= last; ++r) {
        char& cell = plot[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
        // Scans win over ramps, so a short hold stays visible.
        if (cell != '#') cell = mark;
      }
    }
  }

  std::vector<std::string> out = {
      "Temperature (K) against hours from the start: / \\ ramps, # scans."};
  for (int r = 0; r < rows; ++r) {
    std::string line = std::to_string(static_cast<std::int64_t>(std::llround(top - r * step)));
    if (line.size() < label_width) line.insert(0, label_width - line.size(), ' ');
    line += " |" + plot[static_cast<std::size_t>(r)];
    trim_right(line);
    out.push_back(line);
  }
  const double hours = total / 3600.0;
  const double every = clock_step(hours);
  std::string axis = std::string(label_width + 1, ' ') + "+" + std::string(plot_columns, '-');
  std::string labels(label_width + 2 + plot_columns, ' ');
  std::size_t free_from = 0;  // the first column a label may take
  for (int k = 0; k * every <= hours; ++k) {
    // For 10 hours labelled every 2, k = 1 falls at 12.8, column 12; k = 5 gives 64, past the
    // plot, and ends the loop.
    const auto column = static_cast<std::size_t>(k * every * 3600.0 / total * plot_columns);
    if (column >= plot_columns) break;
    const std::size_t at = label_width + 2 + column;
    if (column > 0) axis[at] = '+';  // the corner marks the start
    const std::string text = hours_text(k * every);
    // The tick stays even when its label would touch the previous one or overrun the line.
    if (at < free_from || at + text.size() > labels.size()) continue;
    labels.replace(at, text.size(), text);
    free_from = at + text.size() + 1;
  }
  trim_right(labels);
  out.push_back(axis);
  out.push_back(labels);
  return out;
}

}  // namespace vtcollect
