// A stream buffer that takes every character and keeps none: the console of
// a run that shows nothing (the checking pass of --batch, the run that
// writes the reviewed answers, the check of --answers-from).
#pragma once

#include <streambuf>

namespace vtcollect {

class discarding_buffer : public std::streambuf {
 protected:
  int overflow(int ch) override { return traits_type::not_eof(ch); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

}  // namespace vtcollect
