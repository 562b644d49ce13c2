#include "session/session.h"

#include "platform/file_system.h"

namespace vtcollect {

status output_files::close_all(std::vector<status>& also_failed) {
  std::vector<status> failures;
  for (output_file* f : all()) {
    status s = f->close();
    if (!s.is_ok()) failures.push_back(std::move(s));
  }
  if (failures.empty()) return status::ok();
  also_failed.insert(also_failed.end(), failures.begin() + 1, failures.end());
  return failures.front();
}

std::string_view has_been(session& s) {
  if (s.dry_run) return "would be";
  // At a terminal the files are written only once the operator has
  // reviewed the answers.
  if (policy_of(s.con.how_read()).reviewed) {
    s.announced = true;
    mark_files_announced();
    return "will be";
  }
  return "has been";
}

}  // namespace vtcollect
