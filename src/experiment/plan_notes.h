// What a plan holds that the operator should hear of before the instrument
// runs: points whose files would take the same names, so that the frames of
// one overwrite those of another, and what is as asked but may surprise (the
// notes). Texts only: whoever shows them decides where and how.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "experiment/kappa_ccd_module.h"
#include "experiment/schedule.h"

namespace vtcollect {

// A point of the series: its number from 1 and its temperature as every
// per-point loop computes it.
struct numbered_point {
  std::int32_t number;
  float temperature;
};

// Points whose file names begin with the same whole temperature
// ("100K_0001.kcd", "100K_drk.kcd", "nprocess_100K.out"): on the instrument
// the frames of each overwrite those of the one before.
struct shared_names {
  std::string name;                     // what begins the names: "100K", "95K"
  std::vector<numbered_point> points;  // two or more, consecutive
};

// Every group of points that share their names, in the order of the series.
// The series is monotonic, so such points always follow one another.
std::vector<shared_names> points_sharing_names(const kappa_ccd_module& m);

// Whether the last point is the final temperature. The points are summed in
// single precision and nkcd.cmd writes them with two decimals: a final of at
// most two decimals is a point when the last point is written as it; one of
// more decimals, when the last point is that value but for the last bits of
// its sum (100.625 K, though written 100.63; not 100.001 K when the last
// point is 100). False without a point.
bool final_temperature_is_a_point(const kappa_ccd_module& m);

// Longer than this from the start to the last point's scans, a plan gets a
// note: a week.
inline constexpr std::int64_t long_plan_seconds = 7 * 24 * 3600;

// The notes on a plan as asked, each one sentence without its final stop,
// starting in lower case ("vtcollect: note: " goes before it): the final
// temperature is not a point (naming the last point as nkcd.cmd writes it);
// the scans of the last point end more than 7 days after a start at `start`
// K, the ramps included. None without a point.
std::vector<std::string> plan_notes(const kappa_ccd_module& m, double start = room_temperature);
// The same for the plan's schedule, already worked out.
std::vector<std::string> plan_notes(const kappa_ccd_module& m, const schedule& plan);

}  // namespace vtcollect
