/*
 * Writes the answer record by walking the table of questions, turning each row into one line
 * according to its recorded kind, and closes the file at once.
 */
#include "companion_files/input_file.h"

#include "questions/questions.h"
#include "text/fields.h"

namespace vtcollect {

std::string input_file_record(const question_row& row, const kappa_ccd_module& m) {
  switch (row.recorded) {
    case recorded_as::text:
      return record({row.text(m), row.record_comment});
    case recorded_as::real:
      // Six columns and 10 blanks make the 16 of input_file_value_width: 172 gives 172.00, and the
      // comment starts in column 17.
      return record({fixed(m.*row.real, 6, 2), blanks(10), row.record_comment});
    case recorded_as::character:
      return record({std::string(1, recorded_character(row, m)), blanks(15), row.record_comment});
  }
  return {};
}

status create_input_file(const kappa_ccd_module& m, session& s) {
  output_file& f = s.files.tk_input;
  RETURN_IF_ERROR(f.open("TK_input"));
  // Every question has its record, asked or not.
  for (const question_row& row : questions()) f.write_record(input_file_record(row, m));
  return f.close();
}

}  // namespace vtcollect
