# The release packages, made by CPack:
#   cmake --workflow --preset release-windows   a ZIP for the operator's PC
#   cmake --workflow --preset release-linux     a .deb and a .tar.gz
# Their names carry the project version, the one that --version prints.
# Included by CMakeLists.txt when VTCOLLECT_PACKAGE is on, in place of the
# plain install rules.

set(package_files ${PROJECT_BINARY_DIR}/package)
file(GLOB example_answers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/*.answers)

# Each file made from a source in the tree, by cmake/package_file.cmake.
function(package_file mode source output)
  add_custom_command(OUTPUT ${package_files}/${output}
                     COMMAND ${CMAKE_COMMAND} -DMODE=${mode} -DGZIP=${VTCOLLECT_GZIP}
                             -DIN=${source} -DOUT=${package_files}/${output}
                             -P ${PROJECT_SOURCE_DIR}/cmake/package_file.cmake
                     DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/package_file.cmake
                     VERBATIM)
  set_property(GLOBAL APPEND PROPERTY vtcollect_package_files ${package_files}/${output})
endfunction()

if(WIN32)
  # Unpacked, the ZIP is one folder to work from: the program, and texts with
  # CR LF for Notepad: the operator's guide as README.txt, the manual of the
  # Windows program as MANUAL.txt (the manual page is that of the Linux
  # program), the licence, whose notice goes with every copy, and the example
  # answer files.
  # The guide and the manual are kept with CR LF already, and stay as they are.
  package_file(text ${PROJECT_SOURCE_DIR}/doc/operator-guide.txt README.txt)
  package_file(text ${PROJECT_SOURCE_DIR}/doc/windows-manual.txt MANUAL.txt)
  package_file(text ${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt)
  foreach(answers ${example_answers})
    get_filename_component(name ${answers} NAME)
    package_file(text ${answers} examples/${name})
  endforeach()

  install(TARGETS vtcollect RUNTIME DESTINATION .)
  install(FILES ${package_files}/README.txt ${package_files}/MANUAL.txt ${package_files}/LICENSE.txt
          DESTINATION .)
  list(TRANSFORM example_answers REPLACE "^.*/" "${package_files}/examples/"
       OUTPUT_VARIABLE packaged_answers)
  install(FILES ${packaged_answers} DESTINATION examples)

  set(CPACK_GENERATOR ZIP)
else()
  # Who answers for the package, with an address: the Maintainer field and
  # the signature of the changelog. Set it when making the package:
  #   cmake --preset release-linux -DVTCOLLECT_MAINTAINER="Name <address>"
  set(VTCOLLECT_MAINTAINER "The vtcollect developers <vtcollect@example.org>"
      CACHE STRING "maintainer of the Debian package: a name and an address in <>")
  if(NOT VTCOLLECT_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
    message(FATAL_ERROR "VTCOLLECT_MAINTAINER must read 'Name <address>', "
                        "not '${VTCOLLECT_MAINTAINER}'")
  endif()

  # Built as Debian builds its packages: fortified calls of the C library,
  # and relocations resolved and made read-only at start (bindnow, relro).
  # Only here: the program of the other presets is built without them.
  foreach(target vtcollect vtcollect_core)
    target_compile_options(${target} PRIVATE -D_FORTIFY_SOURCE=2)
  endforeach()
  target_link_options(vtcollect PRIVATE -Wl,-z,relro,-z,now)
  # The compiler's version stamps (.comment) are of no use at run time.
  find_program(VTCOLLECT_OBJCOPY NAMES objcopy ${CMAKE_OBJCOPY} REQUIRED)
  add_custom_command(TARGET vtcollect POST_BUILD
                     COMMAND ${VTCOLLECT_OBJCOPY} --remove-section=.comment $<TARGET_FILE:vtcollect>
                     VERBATIM)

  # The layout of a Debian package: the manual page compressed; the README,
  # the examples, the copyright file and the changelog (compressed, signed by
  # the maintainer) with the package's documentation. The operator's guide is
  # for the Windows PC (CR LF, the Explorer, vtcollect.exe): not here.
  find_program(VTCOLLECT_GZIP gzip REQUIRED)
  package_file(gzip ${PROJECT_SOURCE_DIR}/doc/vtcollect.1 vtcollect.1.gz)
  configure_file(${PROJECT_SOURCE_DIR}/doc/debian/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
  package_file(gzip ${PROJECT_BINARY_DIR}/changelog changelog.gz)

  install(TARGETS vtcollect RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${package_files}/vtcollect.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES README.md doc/debian/copyright ${package_files}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${example_answers} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VTCOLLECT_MAINTAINER}")
  # The libraries the program links, as dpkg-shlibdeps finds them (dpkg-dev).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
endif()

get_property(files GLOBAL PROPERTY vtcollect_package_files)
add_custom_target(package_files ALL DEPENDS ${files})

set(CPACK_PACKAGE_NAME vtcollect)
set(CPACK_PACKAGE_VENDOR "The vtcollect developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "prepares a variable-temperature data collection on a KappaCCD diffractometer")
set(CPACK_PACKAGE_DESCRIPTION
    "The operator answers a short dialogue on the console. vtcollect prints the
acquisition plan with its time estimate and writes the command file of nkcd,
the shell script for the Linux PC that drives the instrument, and the lists of
the per-temperature result files.")
# The program as tested (the build type of the other presets), without its
# debugging symbols.
set(CPACK_STRIP_FILES ON)
include(CPack)
