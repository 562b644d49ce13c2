/*
 * Closes the eight output files in a fixed order, going on after a failure: the first failure is
 * returned, later ones are appended to the caller's list.
 */
#include "dialogue/session.h"

namespace vtcollect {

status output_files::close_all(std::vector<status>& also_failed) {
  status first = status::ok();
  for (output_file* f : {&nkcd_cmd, &manip_kccd, &tk_html, &tk_denzo_x, &tk_denzo_out,
                         &tk_dirax_out, &tk_nprocess_out, &tk_input}) {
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
