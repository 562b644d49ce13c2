# Prepares one file of a release package from its source in the tree:
#   cmake -DMODE=text   -DIN=<file> -DOUT=<file> -P package_file.cmake
#     the text with CR LF line ends, for Notepad on the operator's PC;
#   cmake -DMODE=manual -DGROFF=<groff> -DIN=<page> -DOUT=<file> -P ...
#     the manual page rendered as plain text for Notepad: no overstrikes,
#     ragged right, no word split across lines, single blanks between
#     sentences, at most 78 columns, with CR LF;
#   cmake -DMODE=gzip   -DGZIP=<gzip> -DIN=<page> -DOUT=<file> -P ...
#     the manual page compressed as Debian installs it (-9, no name or time
#     in the header, so the same page gives the same bytes).
cmake_minimum_required(VERSION 3.25)

if(MODE STREQUAL "gzip")
  execute_process(COMMAND "${GZIP}" -9 -n -c "${IN}" OUTPUT_FILE "${OUT}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${IN}: ${failed}")
  endif()
  return()
endif()

if(MODE STREQUAL "manual")
  # Read before the page: left-adjusted lines, no hyphenation (HY=0 keeps the
  # man macros from turning it on again), no break after a hyphen of the text
  # (cell-determination stays whole), no extra blank after a sentence.
  set(settings "${OUT}.settings")
  file(WRITE "${settings}" ".ad l\n.nh\n.ss 12 0\n.cflags 0 -\\(hy\\(em\n")
  execute_process(COMMAND "${GROFF}" -man -Tascii -rHY=0 -rLL=78n -P-c -P-b -P-u -P-o
                          "${settings}" "${IN}"
                  OUTPUT_VARIABLE content ERROR_VARIABLE complaints RESULT_VARIABLE failed)
  file(REMOVE "${settings}")
  # A warning of groff is a fault of the page: it would show in the text.
  if(failed OR NOT complaints STREQUAL "")
    message(FATAL_ERROR "groff ${IN}: ${failed}\n${complaints}")
  endif()
elseif(MODE STREQUAL "text")
  file(READ "${IN}" content)
else()
  message(FATAL_ERROR "MODE must be text, manual or gzip, not '${MODE}'")
endif()

# A line already ended by CR LF keeps it: no CR CR LF.
string(REPLACE "\r\n" "\n" content "${content}")
string(REPLACE "\n" "\r\n" content "${content}")
file(WRITE "${OUT}" "${content}")
