# Prepares one file of a release package from its source in the tree:
#   cmake -DMODE=text   -DIN=<file> -DOUT=<file> -P package_file.cmake
#     the text with CR LF line ends, for Notepad on the operator's PC;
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

if(MODE STREQUAL "text")
  file(READ "${IN}" content)
else()
  message(FATAL_ERROR "MODE must be text or gzip, not '${MODE}'")
endif()

# A line already ended by CR LF keeps it: no CR CR LF.
string(REPLACE "\r\n" "\n" content "${content}")
string(REPLACE "\n" "\r\n" content "${content}")
file(WRITE "${OUT}" "${content}")
