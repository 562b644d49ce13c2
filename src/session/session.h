// What a run holds besides the parameter record: the console, the output
// files, and the answer that the yes/no questions and the menu share.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "console/answer_rules.h"
#include "console/console.h"
#include "experiment/schedule.h"
#include "files/commit_record.h"
#include "files/output_file.h"
#include "questions/questions.h"
#include "status/status.h"
#include "text/fixed_text.h"

namespace vtcollect {

struct output_files {
  run_files run;  // first: the files hand themselves over to it when closed
  output_file nkcd_cmd{run};
  output_file manip_kccd{run};
  output_file tk_html{run};
  output_file tk_denzo_x{run};
  output_file tk_denzo_out{run};
  output_file tk_dirax_out{run};
  output_file tk_nprocess_out{run};
  output_file tk_input{run};

  // Every file above, in the order a run creates them.
  std::array<output_file*, 8> all() {
    return {&nkcd_cmd,     &manip_kccd,   &tk_html,         &tk_denzo_x,
            &tk_denzo_out, &tk_dirax_out, &tk_nprocess_out, &tk_input};
  }
  std::array<const output_file*, 8> all() const {
    return {&nkcd_cmd,     &manip_kccd,   &tk_html,         &tk_denzo_x,
            &tk_denzo_out, &tk_dirax_out, &tk_nprocess_out, &tk_input};
  }
  // The name each of them is written under, in the same order.
  static constexpr const std::array<std::string_view, 8>& names = run_file_names;

  // Closes every file still open, each complete one handed to `run` (put in
  // place now unless the run claimed the directory, else by its commit).
  // Reports the first error; the diagnostics of later ones go to
  // `also_failed`.
  status close_all(std::vector<status>& also_failed);
};

// How a run treats the directory and its answers.
struct run_mode {
  // Nothing in the directory is created, replaced, removed or locked: the
  // files are only counted, and a plan report ends the run.
  bool dry_run = false;
  // How the answers are read (answer_rules.h): as from a pipe, guided at a
  // terminal, or --batch.
  reading how_read = reading::plain;
  // The crystal's temperature when the experiment starts, in K: where the
  // clock of the experiment starts its first ramp.
  double start_temperature = room_temperature;
  // --sheet: where the sheet of the plan is written once the run went
  // through; empty for none.
  std::string sheet;
};

// An answer taken: its question, and the line that gave it, as typed.
struct given_answer {
  question_id id;
  std::string line;
};

struct session {
  session(std::istream& in, std::ostream& out, std::ostream& err, run_mode run = {})
      : con(in, out, err), dry_run(run.dry_run), start_temperature(run.start_temperature) {
    read_as(con, run.how_read);
    if (dry_run) {
      for (output_file* f : files.all()) f->count_only();
    }
  }

  console con;  // holds how the answers are read
  output_files files;
  const bool dry_run;
  const double start_temperature;  // where the clock of the experiment starts
  fixed_text<8> answer;  // the last yes/no or menu answer, shared by all
  // Lengths of the texts as typed, without their trailing blanks, before
  // their fields cut them.
  std::size_t typed_label_length = 0;
  std::size_t typed_space_group_length = 0;
  // The answers taken, in the order asked: what the review lists, and the
  // lines a run of the final answers reads.
  std::vector<given_answer> given;
  // The answers before the review sent the operator back to change one:
  // each question asked again offers its previous answer.
  std::vector<given_answer> previous;
  // The question whose answer the operator chose to change at the review:
  // asked again, offering its previous answer; every later question with a
  // previous answer keeps it without asking, unless it no longer holds.
  std::optional<question_id> changing;
  std::vector<question_id> kept;  // the questions kept so far this round
  // --batch: the questions whose refused answer a plain run would not have
  // read either (it asks again): later answers are not judged on them.
  std::vector<question_id> unknown;
  bool is_known(question_id id) const {
    return std::find(unknown.begin(), unknown.end(), id) == unknown.end();
  }
  // When more than 0, nkcd.cmd holds only the plan's last so many points
  // and the end, as a resumed experiment's does: a file beside an answer
  // record is compared so.
  std::int32_t command_file_points = 0;
  // Whether the console has announced a file as created at a terminal,
  // where the files are written only after the review.
  bool announced = false;
};

// How a file is announced: "has been" created, in a dry run "would be", and
// at a terminal, where the files are written only after the review, "will
// be": a run that ends short then says that they were not written.
std::string_view has_been(session& s);

}  // namespace vtcollect
