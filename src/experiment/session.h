// What a run holds besides the parameter record: the console, the output
// files, and the answer that the yes/no questions and the menu share.
#pragma once

#include <array>
#include <istream>
#include <ostream>
#include <vector>

#include "text_io/console.h"
#include "text_io/fixed_text.h"
#include "text_io/output_file.h"
#include "text_io/status.h"

namespace vtcollect {

struct output_files {
  output_file nkcd_cmd;
  output_file manip_kccd;
  output_file tk_html;
  output_file tk_denzo_x;
  output_file tk_denzo_out;
  output_file tk_dirax_out;
  output_file tk_nprocess_out;
  output_file tk_input;

  // Every file above, in the order a run creates them.
  std::array<output_file*, 8> all() {
    return {&nkcd_cmd,     &manip_kccd,   &tk_html,         &tk_denzo_x,
            &tk_denzo_out, &tk_dirax_out, &tk_nprocess_out, &tk_input};
  }

  // Closes every file still open, keeping what was written. Reports the
  // first error; the diagnostics of later ones go to `also_failed`.
  status close_all(std::vector<status>& also_failed);
};

struct session {
  session(std::istream& in, std::ostream& out, std::ostream& err) : con(in, out, err) {}

  console con;
  output_files files;
  fixed_text<8> answer;  // the last yes/no or menu answer, shared by all
};

}  // namespace vtcollect
