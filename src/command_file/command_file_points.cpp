/*
 * Splits a command file into its temperature points in one pass over the records. A fixed position
 * opens a group, the ramp right after it gives the target, and frame names fill it until the next
 * fixed position. A last group with a ramp but no frames is the end.
 */
#include "command_file/command_file_points.h"

namespace vtcollect {

command_file_points find_points(std::string_view bytes) {
  command_file_points found;
  struct group {
    command_point point;
    bool open = false;
  } current;
  // A group without a ramp or without frames is dropped here, so an ending ramp never becomes a
  // point.
  auto close_group = [&found, &current] {
    if (current.open && !current.point.frames.empty()) {
      found.points.push_back(std::move(current.point));
    }
    current = {};
  };
  bool ramp_due = false;  // the record after a fixed position
  std::size_t at = 0;
  std::size_t number = 0;
  std::size_t last_group = 0;
  bool last_group_open = false;
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    const std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view r = bytes.substr(at, end - at);
    if (r.ends_with('\r')) r.remove_suffix(1);
    ++number;
    if (ramp_due) {
      // The ramp counts only in the very next record; anything else there leaves the group closed
      // to frames.
      ramp_due = false;
      if (r.starts_with(ramp_start) && r.size() >= ramp_start.size() + ramp_target_width) {
        current.point.target = std::string(r.substr(ramp_start.size(), ramp_target_width));
        current.open = true;
        last_group_open = true;
      }
    } else if (r == fixed_position) {
      close_group();
      current.point.offset = at;
      current.point.record = number;
      last_group = at;
      last_group_open = false;
      ramp_due = true;
    } else if (current.open && r.starts_with(file_name_start) &&
               r.size() >= file_name_start.size() + 5 &&
               r.substr(file_name_start.size() + 3, 2) == "K_") {
      // "FILENAME 100K_0001.kcd" gives "100".
      current.point.frames.emplace_back(r.substr(file_name_start.size(), 3));
    }
    at = next;
  }
  // The last group ends the file when no frame follows its ramp.
  found.ended = last_group_open && current.open && current.point.frames.empty();
  if (found.ended) found.end_offset = last_group;
  // Must follow the test for the end, since it clears the group tested.
  close_group();
  return found;
}

}  // namespace vtcollect
