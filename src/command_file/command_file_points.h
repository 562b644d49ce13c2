// The temperature points of a command file, as its own records show them:
// every point starts with the fixed position and a cryostat ramp to its
// temperature, followed by its scans; the file ends with the fixed position
// and the ramp to the ending temperature. A full plan's file holds every
// point; a resumed experiment's holds the last points of its plan.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vtcollect {

// The first two records of every point and of the end.
inline constexpr std::string_view fixed_position =
    "POS PH=0.000 DX=165.000 KA=60.000 TH=0.000 OM=158.959";
inline constexpr std::string_view ramp_start = "CRYO RAMP ";
inline constexpr int ramp_target_width = 6;  // fixed(6,2)
// A frame's name record: "FILENAME ", the three-character temperature, "K_".
inline constexpr std::string_view file_name_start = "FILENAME ";

struct command_point {
  std::size_t offset = 0;  // of its fixed-position record
  std::size_t record = 0;  // the number of that record, from 1
  std::string target;      // the ramp's target as written, 6 characters
  // The three-character temperature of each of its frame names, in order.
  std::vector<std::string> frames;
};

struct command_file_points {
  std::vector<command_point> points;
  // Where the ramp to the ending temperature starts (its fixed position),
  // when the file ends with one.
  bool ended = false;
  std::size_t end_offset = 0;
};

// The points of `bytes`, whose records end with CR LF (or LF alone). A
// group of the fixed position and a ramp is a point when frame names follow
// it, and the end when it is the last group and none follow.
command_file_points find_points(std::string_view bytes);

}  // namespace vtcollect
