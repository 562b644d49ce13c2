/*
 * Opens the lists that the scan type and cell method call for, fills them in a single pass over
 * the temperature points, then closes or flushes them and tells the operator. That one pass adds a
 * line to each list in use, so their lines keep the same point order. An error from opening,
 * closing or flushing ends the work before the announcement.
 */
#include "companion_files/buffers.h"

#include "experiment/point_temperatures.h"
#include "text/fields.h"

namespace vtcollect {
namespace {

status open_list(output_file& f, const char* name, const kappa_ccd_module& m) {
  RETURN_IF_ERROR(f.open(name));
  f.write_record({"! TITLE: ", trimmed(m.experiment_label)});
  f.write_record("!");
  return status::ok();
}

// The name, made of `parts`, padded with blanks to 32 columns (cut at 32),
// then the temperature in columns 33 to 38.
void write_point(output_file& f, std::initializer_list<std::string_view> parts,
                 float t_current) {
  // nreport_172K.html has 17 characters, so 15 blanks follow it and 172.00 fills columns 33 to 38.
  f.write_record({text(text_buffer<32>(parts)), fixed(t_current, 6, 2)});
}

// One line of the announcement: `name` is padded as the line shows it.
void announce_list(session& s, std::string_view name, std::string_view program) {
  s.con.write_line(record({"    . The ", name, " file ", has_been(s), " created (input file for ",
                           program, ")"}));
}

void announce(const kappa_ccd_module& m, session& s) {
  s.con.write_line(" ");
  // With omega scans and a cell_method other than 1 or 2, neither branch applies and only the two
  // blank lines appear.
  if (m.phichi_scans != 0) {
    announce_list(s, "TK_DIRAX_out.buf", "GLEAN_lattice_out.exe");
  } else if (m.cell_method == 1 || m.cell_method == 2) {
    announce_list(s, "TK_HTML.buf        ", "HARVEST_PAGE.exe");
    if (m.cell_method == 1) {
      announce_list(s, "TK_DENZO_x.buf     ", "GLEAN_index_x.exe");
      announce_list(s, "TK_DENZO_out.buf   ", "GLEAN_index_out.exe");
    }
    announce_list(s, "TK_NPROCESS_out.buf", "GLEAN_process_out.exe");
  }
  s.con.write_line(" ");
}

}  // namespace

status create_buffers(const kappa_ccd_module& m, session& s) {
  output_files& files = s.files;
  const bool omega = m.phichi_scans == 0;
  const bool denzo = omega && m.cell_method == 1;

  // Opened for phi/chi scans too, as is TK_nprocess_out.buf: the loop then adds no point to
  // either, and they hold just their two heading records.
  RETURN_IF_ERROR(open_list(files.tk_html, "TK_HTML.buf", m));
  if (denzo) {
    RETURN_IF_ERROR(open_list(files.tk_denzo_x, "TK_denzo_x.buf", m));
    RETURN_IF_ERROR(open_list(files.tk_denzo_out, "TK_denzo_out.buf", m));
  } else if (!omega) {
    RETURN_IF_ERROR(open_list(files.tk_dirax_out, "TK_dirax_out.buf", m));
  }
  RETURN_IF_ERROR(open_list(files.tk_nprocess_out, "TK_nprocess_out.buf", m));

  for_each_point(m, [&](float t_current) {
    const std::string temperature = short_temperature(t_current);
    if (omega) {
      write_point(files.tk_html, {"nreport_", temperature, "K.html"}, t_current);
      if (denzo) {
        write_point(files.tk_denzo_x, {temperature, "K_0001.x"}, t_current);
        write_point(files.tk_denzo_out, {temperature, "K_denzo_cell.out"}, t_current);
      }
      write_point(files.tk_nprocess_out, {"nprocess_", temperature, "K.out"}, t_current);
    } else {
      write_point(files.tk_dirax_out, {temperature, "K_dirax_cell.out"}, t_current);
    }
  });

  RETURN_IF_ERROR(files.tk_html.close());
  // Reached even when this list was not opened above, so close() has to accept an unopened file;
  // the same holds for flush() below.
  RETURN_IF_ERROR(files.tk_denzo_x.close());
  // The other lists stay open to the end of the run; they are complete now.
  for (output_file* f : {&files.tk_denzo_out, &files.tk_dirax_out, &files.tk_nprocess_out}) {
    RETURN_IF_ERROR(f->flush());
  }
  announce(m, s);
  return status::ok();
}

}  // namespace vtcollect
