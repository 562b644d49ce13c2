/*
 * Prints, through the session's console, how to carry the two command files to the Linux driver PC
 * and run the script there; a dry run changes only the wording.
 */
#include "dialogue/closing_instructions.h"

#include <string_view>

#include "text/fields.h"

namespace vtcollect {

void execute_nkcd_cmd(session& s) {
  s.con.write_line(" ");
  s.con.write_line(
      record({"   The  \"manip.kccd\" and \"nkcd.cmd\" command files ", has_been(s), " created."}));
  s.con.write_line(" ");
  // Both branches stop in mid-sentence at "to the"; the first line of the list below completes
  // either one, so reword them together.
  if (s.dry_run) {
    s.con.write_line("   Dry run: no file has been written. After a run without --dry-run,");
    s.con.write_line("   transfer the files in ASCII mode from the Windows to the");
  } else {
    s.con.write_line("   Please transfer the files in ASCII mode from the Windows to the");
  }
  // The two adjacent literals ending in "console:" join into one line; a comma between them would
  // print two.
  for (std::string_view line : {
           "   Linux environment.",
           " ",
           "   To execute the \"manip.kccd\" command file on the KappaCCD driver PC under Linux:",
           "     . Change the properties of the command file with the following syntax at the "
           "console:",
           // 755, not 777: the script drives the instrument, so no other
           // account on the driver PC may change it.
           "         chmod 755 manip.kccd",
           "     . Write the following syntax at the console:",
           "         manip.kccd",
           " ",
       }) {
    s.con.write_line(line);
  }
}

}  // namespace vtcollect
