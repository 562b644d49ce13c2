// The command line: --help and --version answer at once; with no argument
// the dialogue runs. Everything main() does apart from preparing the console.
#pragma once

#include <istream>
#include <ostream>

namespace vtcollect {

// Runs the program for these arguments (argv[0] is the program name) and
// returns its exit status. Help and version go to `out`, a usage error to
// `err`; these three are lines ended by LF alone, as command-line tools
// write them. Any argument other than --help or --version is a usage error
// (status 2): nothing is asked and no file is written.
int run_program(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace vtcollect
