# Checks that the folders of src/ form layers: a folder includes headers of
# lower layers only, so no two folders can include each other, directly or in
# a circle. Folders on one layer stand side by side and include none of each
# other. Run with: cmake -DSOURCE_DIR=<project> -P cmake/check_layers.cmake

# Layer of each folder, lowest first. A new folder must be given its layer.
set(layer_platform 0)
set(layer_status 1)
set(layer_text 2)
set(layer_experiment 3)
set(layer_files 3)
set(layer_console 4)
set(layer_questions 5)
set(layer_session 6)
set(layer_dialogue 7)
set(layer_command_file 7)
set(layer_driver_script 7)
set(layer_companion_files 7)
set(layer_plan_report 7)
set(layer_plan_sheet 8)
set(layer_run 9)
set(layer_answers 10)
set(layer_resume 11)

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}/src"
     "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.cpp")
set(violations "")
foreach(source ${sources})
  string(FIND "${source}" "/" slash)
  if(slash EQUAL -1)
    continue()  # main.cpp stands above every layer
  endif()
  string(SUBSTRING "${source}" 0 ${slash} folder)
  if(NOT DEFINED layer_${folder})
    string(APPEND violations "  src/${folder}/ has no layer: give it one in this script\n")
    continue()
  endif()
  # Both forms: "folder/x.h" and <folder/x.h>. An angle include of a name
  # that is no folder of src/ (<sys/stat.h>) is the system's.
  file(STRINGS "${SOURCE_DIR}/src/${source}" includes
       REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">/]+/")
  foreach(line ${includes})
    string(REGEX REPLACE "^[^\"<]*[\"<]([^\">/]+)/.*$" "\\1" target "${line}")
    string(REGEX MATCH "^[^\"<]*<" angle "${line}")
    if(target STREQUAL folder)
      continue()
    endif()
    if(angle AND NOT DEFINED layer_${target})
      continue()
    endif()
    if(NOT DEFINED layer_${target})
      string(APPEND violations "  src/${source} includes ${target}/, which is no folder of src/\n")
    elseif(NOT layer_${target} LESS layer_${folder})
      string(APPEND violations "  src/${source} includes ${target}/ (layer ${layer_${target}}), "
                               "not below its own layer ${layer_${folder}}\n")
    endif()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "Includes against the layers of src/:\n${violations}")
endif()
message(STATUS "The folders of src/ include only lower layers.")
