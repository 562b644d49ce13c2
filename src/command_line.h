// The command line: --help and --version answer at once; --answers-from
// prints the answers of a recorded run; otherwise the dialogue runs, in the
// mode that --dry-run and --batch choose. Everything main() does apart from
// preparing the console.
#pragma once

#include <istream>
#include <ostream>
#include <span>
#include <string_view>

namespace vtcollect {

// An option as --help lists it.
struct option_usage {
  std::string_view name;        // as spelt: "--start-temperature"
  std::string_view short_name;  // "-h", or empty
  std::string_view argument;    // "K", "FILE", or empty for an option without value
  std::string_view usage;       // its lines in --help, parted by '\n'
};

// Every option of the command line, in the order --help lists them: the
// help, the hint at a misspelt option and the tests of the papers read them.
std::span<const option_usage> options();

// Runs the program for these arguments (argv[0] is the program name) and
// returns its exit status. Help and version go to `out`, in lines ended by
// LF alone, as command-line tools write them; a usage error goes to `err`,
// in lines ended by CR LF, as every diagnostic. Options come in any order;
// "--" ends them; -h is --help. Any other argument, and any after "--", is a
// usage error (status 2), shown escaped and cut, with a hint when it is a
// near miss of one option: nothing is asked and no file is written.
// --answers-from FILE (or --answers-from=FILE) takes no --dry-run nor
// --batch beside it.
int run_program(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace vtcollect
