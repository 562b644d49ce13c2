#include "run/run_sequence.h"

#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "command_file/nkcd_cmd.h"
#include "companion_files/buffers.h"
#include "companion_files/input_file.h"
#include "dialogue/closing_instructions.h"
#include "dialogue/parameter_dialogue.h"
#include "dialogue/plan_summary.h"
#include "dialogue/review.h"
#include "dialogue/run_options.h"
#include "experiment/acquisition_plan.h"
#include "driver_script/manip_kccd.h"
#include "plan_report/plan_report.h"
#include "plan_sheet/plan_sheet.h"
#include "console/answer_encoding.h"
#include "console/answer_rules.h"
#include "console/discarding_buffer.h"
#include "dialogue/ask.h"
#include "platform/file_system.h"

namespace vtcollect {

status run_sequence(kappa_ccd_module& m, session& s) {
  RETURN_IF_ERROR(parameter_dialogue(m, s));
  compute_plan(m);
  show_acquisition_plan(m, s);
  RETURN_IF_ERROR(ask_ending_temperature(m, s));
  show_end_by_clock(m, s);
  RETURN_IF_ERROR(create_nkcd_cmd(m, s));
  RETURN_IF_ERROR(ask_shutdown(m, s));
  RETURN_IF_ERROR(ask_execute(m, s));
  RETURN_IF_ERROR(ask_cell_method(m, s));
  RETURN_IF_ERROR(create_manip_kccd(m, s));
  RETURN_IF_ERROR(ask_continue(m, s));
  if (m.continue_process != 0) {
    // The space group is asked first; the processing chain is appended after.
    RETURN_IF_ERROR(ask_space_group(m, s));
    RETURN_IF_ERROR(continue_manip_kccd(m, s));
  }
  RETURN_IF_ERROR(create_buffers(m, s));
  execute_nkcd_cmd(s);
  RETURN_IF_ERROR(create_input_file(m, s));
  return expect_end_of_input(s);
}

namespace {

// The lines, each ended by CR LF as a file of answers ends them.
std::string joined_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace

memory_run::memory_run(const std::vector<std::string>& lines)
    : in_(joined_lines(lines)),
      session_(in_, nowhere_, nowhere_, run_mode{.dry_run = true,
                                                 .how_read = reading::plain,
                                                 .start_temperature = room_temperature,
                                                 .sheet = {}}) {}

namespace {

// The most answers --batch takes: far more than any dialogue needs.
constexpr std::size_t batch_input_limit = std::size_t{1} << 20;

// Runs `step`: running out of memory in it is one more error that ends the
// run, caught here alone (main() and the platform's std::terminate handler
// report it only where even a status cannot be made). `ran_out` tells.
template <class Step>
status within_memory(Step&& step, bool& ran_out) {
  ran_out = false;
  try {
    return step();
  } catch (const std::bad_alloc&) {
    ran_out = true;
    // The line without its CR LF, which the report adds.
    const std::string_view line = out_of_memory_line;
    return status::error(exit_status::file_error, {std::string(line.substr(0, line.size() - 2))});
  }
}

// The sequence and every file closed, whatever ended the run; then the
// files put in place, only when all went well, or else removed. Returns the
// first error; the diagnostics of later ones go to `later`. `changed` tells
// whether any name in the directory changed.
status complete_run(kappa_ccd_module& m, session& s, std::vector<status>& later, bool& changed) {
  changed = false;
  bool ran_out = false;
  const status ended = within_memory([&] {
    status result = within_memory([&] { return run_sequence(m, s); }, ran_out);
    status closing = s.files.close_all(later);
    if (!result.is_ok() && !closing.is_ok()) later.insert(later.begin(), closing);
    if (result.is_ok()) result = closing;
    if (!result.is_ok()) {
      s.files.run.abandon();
      return result;
    }
    commit_outcome commit = s.files.run.commit();
    changed = commit.changed;
    if (commit.failures.empty()) return result;
    later.insert(later.end(), commit.failures.begin() + 1, commit.failures.end());
    return commit.failures.front();
  }, ran_out);
  if (ran_out) s.files.run.abandon();
  return ended;
}

// The dialogue at a terminal, again from the answer the operator chooses to
// change at the review, until the operator writes the files or leaves; no
// file is written meanwhile. `shown`: the session of the last round, whose
// console the operator sees. `answers`: the lines that gave the final
// answers, each ended by CR LF, for a run of them that writes the files.
status review_rounds(std::istream& in, std::ostream& out, std::ostream& err, run_mode mode,
                     std::unique_ptr<session>& shown, std::string& answers) {
  std::vector<given_answer> previous;
  std::size_t kept = 0;  // the answers given again, without a question
  std::optional<question_id> changing;  // the answer chosen at the review
  bool announced = false;
  for (;;) {
    shown = std::make_unique<session>(in, out, err, mode);
    session& s = *shown;
    for (output_file* f : s.files.all()) f->count_only();
    s.announced = announced;
    std::vector<std::string> replayed;
    for (std::size_t i = 0; i < kept; ++i) replayed.push_back(previous[i].line);
    s.con.replay(std::move(replayed));
    s.previous = std::move(previous);
    s.changing = changing;
    kappa_ccd_module m;
    RETURN_IF_ERROR(run_sequence(m, s));
    std::vector<status> unused;  // files only counted close without error
    RETURN_IF_ERROR(s.files.close_all(unused));
    announced = s.announced;
    review_choice choice;
    RETURN_IF_ERROR(review_answers(m, s, choice));
    switch (choice.what) {
      case review_choice::action::write:
        // CR LF: a line typed with a CR of its own at its end keeps it, as
        // the reading that took it did (which takes one CR as the line end).
        for (const given_answer& a : s.given) answers += a.line + "\r\n";
        return status::ok();
      case review_choice::action::leave:
        return left_at_review();
      case review_choice::action::change:
        previous = s.given;
        kept = choice.number - 1;
        changing = s.given[kept].id;
        break;
    }
  }
}

// One run on the operator's console. Only here does a run act on the
// directory (the files; whatever a real run alone must do belongs here,
// under !mode.dry_run); a dry run ends with the plan report instead. At a
// terminal the operator reviews the answers first, and the files are
// written by a run of the final answers, as from a file, that shows nothing.
exit_status console_run(std::istream& in, std::ostream& out, std::ostream& err, run_mode mode) {
  const bool reviewed = policy_of(mode.how_read).reviewed && !mode.dry_run;
  std::istringstream final_answers;
  discarding_buffer nothing;
  std::ostream shown_nowhere(&nothing);
  run_mode writing = mode;
  if (reviewed) writing.how_read = reading::plain;
  kappa_ccd_module m;
  session s(reviewed ? final_answers : in, reviewed ? shown_nowhere : out, err, writing);
  if (!mode.dry_run) {
    // Before the banner: a refused run asks nothing and touches no file.
    const status claimed = s.files.run.claim_directory();
    if (!claimed.is_ok()) {
      s.con.report(claimed);
      return claimed.code();
    }
  }
  // A commit that a run cut off left unfinished: ended by a real run before
  // its first question (a dry run says how). Then what a run cut off
  // outright left: named, and removed by a real run.
  std::vector<std::string> told;
  const status settled = s.files.run.settle_cut_off_commit(!mode.dry_run, told);
  s.con.tell(told);
  if (!settled.is_ok()) {
    s.con.report(settled);
    return settled.code();
  }
  s.con.tell(s.files.run.tell_leftovers(!mode.dry_run));
  std::vector<status> later;
  bool changed = false;
  status result = status::ok();
  std::unique_ptr<session> asked;
  if (reviewed) {
    std::string answers;
    bool ran_out = false;
    result = within_memory([&] { return review_rounds(in, out, err, mode, asked, answers); },
                           ran_out);
    if (result.is_ok()) {
      final_answers.str(std::move(answers));
      result = complete_run(m, s, later, changed);
    }
    if (result.is_ok()) {
      asked->con.write_line(" ");
      asked->con.write_line("   The files announced above are written.");
    }
  } else {
    result = complete_run(m, s, later, changed);
  }
  // The session whose console the operator sees.
  session& seen = asked ? *asked : s;
  if (result.is_ok() && mode.dry_run) write_plan_report(m, s);
  // At a terminal the last line ends, so that neither the warnings nor the
  // shell's prompt follow on it (a dry run's report ends its own lines);
  // --plain too, whose answers are typed there.
  if (result.is_ok() && !mode.dry_run && seen.con.input_is_terminal()) {
    seen.con.end_line();
  }
  if (result.is_ok()) {
    // What the operator should have read was lost (a full disk behind a
    // redirect): not a normal end, though a real run's files are in place.
    result = seen.con.close_out();
    if (!result.is_ok() && !mode.dry_run) {
      std::vector<std::string> lines = result.lines();
      lines.push_back("  the files of the run are in place");
      result = status::error(result.code(), std::move(lines));
    }
  }
  // The sheet, once the files are in place (a dry run: after its report);
  // a sheet that cannot be written undoes nothing of the run.
  if (result.is_ok() && !mode.sheet.empty()) {
    bool ran_out = false;
    result = within_memory(
        [&] { return write_sheet(mode.sheet, sheet_html(run_sheet(m, s, std::time(nullptr)))); },
        ran_out);
    if (!result.is_ok() && !mode.dry_run) {
      std::vector<std::string> lines = result.lines();
      lines.push_back("  the files of the run are in place");
      result = status::error(result.code(), std::move(lines));
    }
  }
  if (!result.is_ok()) {
    // At a terminal the diagnostic goes under the prompt, not after it.
    if (seen.con.input_is_terminal()) seen.con.end_line();
    s.con.report(result);
  }
  // A write error that a writer's flush found is found again at the close.
  for (const status& f : later) {
    if (f.lines() != result.lines()) s.con.report(f);
  }
  // What a commit could not do and the operator can (a mode not kept, a
  // backup not removed).
  s.con.tell(s.files.run.notes());
  // The answers a plain reading took otherwise than typed: after what ended
  // the run, which stays the first line of standard error.
  seen.con.report_slips();
  // A dry run changes nothing either: its diagnostics are a run's. The last
  // line says what became of the directory, and of the files that the
  // console announced; and of a commit cut off that the run ended first.
  if (!result.is_ok() && !changed) {
    std::string last = seen.announced ? announced_files_not_written : no_file_was_changed;
    if (!s.files.run.recovered().empty()) {
      last += " by this run's answers; before its first question it ended the commit of a run "
              "cut off: " + s.files.run.recovered();
    }
    s.con.tell({last});
  }
  return result.code();
}

// All of `in`, or false when it holds more than the limit.
bool read_whole(std::istream& in, std::string& text) {
  std::string chunk(1 << 16, '\0');
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
    text.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
    if (text.size() > batch_input_limit) return false;
  }
  return true;
}

// The whole dialogue and every writer on the answers, by the strict rules,
// with files that are only counted and a console that shows nothing.
status check_answers(const std::string& answers, std::ostream& err) {
  std::istringstream in(answers);
  discarding_buffer nothing;
  std::ostream shown_nowhere(&nothing);
  kappa_ccd_module m;
  session s(in, shown_nowhere, err, run_mode{.dry_run = true,
                                              .how_read = reading::batch,
                                              .start_temperature = room_temperature,
                                              .sheet = {}});
  std::vector<status> later;
  bool changed = false;
  const status ending = complete_run(m, s, later, changed);
  return refusal(s.con, ending);
}

// A refusal of --batch answers, said by the run: nothing was written.
status nothing_written(const status& refusal) {
  std::vector<std::string> lines = refusal.lines();
  if (!lines.empty()) lines.back() += " No file was written.";
  return status::error(refusal.code(), std::move(lines));
}

}  // namespace

exit_status run(std::istream& in, std::ostream& out, std::ostream& err, run_mode mode) {
  // Only answers that can be read whole are checked before the run.
  if (!policy_of(mode.how_read).checked_first) return console_run(in, out, err, mode);
  console diagnostics(in, out, err);
  auto refuse = [&diagnostics](std::string message) {
    diagnostics.report(nothing_written(status::error(exit_status::batch_refused, {message})));
    return exit_status::batch_refused;
  };
  // Else it would wait, silently, for answers typed until Ctrl-D.
  if (is_terminal_input(in)) {
    return refuse(
        "vtcollect: --batch: standard input is a terminal; accepted: answers from a file or a "
        "pipe, as in vtcollect --batch < answers.");
  }
  std::string answers;
  if (!read_whole(in, answers)) {
    return refuse("vtcollect: --batch: the input holds more than " +
                  std::to_string(batch_input_limit) + " bytes; accepted: at most 1 MiB of answers.");
  }
  if (const int error = read_error_of(in); error != 0) {
    diagnostics.report(status::error(exit_status::file_error,
                                     {"vtcollect: cannot read standard input: " +
                                      std::string(std::strerror(error)) +
                                      ". No file was written."}));
    return exit_status::file_error;
  }
  // A file saved by Notepad as "UTF-8" starts with a mark that is no part
  // of the first answer; a file in UTF-16 is no text the reading knows.
  switch (const encoding e = encoding_of(answers)) {
    case encoding::utf8_with_mark:
      answers.erase(0, utf8_mark.size());
      break;
    case encoding::utf16le:
    case encoding::utf16be:
      return refuse(utf16_refusal_text(e));
    case encoding::plain:
      break;
  }
  // All or nothing: the answers are run once without a trace, and only
  // answers that pass are run again for real.
  const status checked = check_answers(answers, err);
  if (!checked.is_ok()) {
    diagnostics.report(checked.code() == exit_status::batch_refused ? nothing_written(checked)
                                                                    : checked);
    return checked.code();
  }
  std::istringstream checked_answers(answers);
  return console_run(checked_answers, out, err, mode);
}

}  // namespace vtcollect
