/*
 * Closes every output file even after one fails, so that an early error leaves no later file open.
 */
#include "experiment/session.h"

namespace vtcollect {

status output_files::close_all(std::vector<status>& also_failed) {
  status first = status::ok();
  for (output_file* f : all()) {
    status s = f->close();
    if (s.is_ok()) continue;
    if (first.is_ok()) {
      first = s;
    } else {
      also_failed.push_back(s);
    }
  }
  return first;
}

}  // namespace vtcollect
