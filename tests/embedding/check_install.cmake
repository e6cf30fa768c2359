# SPDX-License-Identifier: Apache-2.0
# Installs the built tree into an empty prefix and checks the file-system layout: the programs
# alone in bin/, the help pages under share/tarnwick/help/, the desktop entry, the icons, the
# AppStream metadata and the manual pages, and that the desktop's own validators accept them.
# Run with: cmake -DBUILD=<build tree> -DPREFIX=<empty folder> -DBINDIR=<bin folder name>
#                 -DDATADIR=<data folder name> -DMANDIR=<man folder name> -P this
foreach(var BUILD PREFIX BINDIR DATADIR MANDIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "installing failed")
endif()

set(programs tarnwick tarnwick-device tarnwick-check)
set(expected
  ${DATADIR}/tarnwick/help/enu/tarnwick.html
  ${DATADIR}/tarnwick/help/cht/tarnwick.html
  ${DATADIR}/tarnwick/translations/tarnwick_zh_TW.qm
  ${DATADIR}/applications/org.tarnwick.Tarnwick.desktop
  ${DATADIR}/metainfo/org.tarnwick.Tarnwick.metainfo.xml)
foreach(size 16 22 24 32 48 64 128 256)
  list(APPEND expected ${DATADIR}/icons/hicolor/${size}x${size}/apps/org.tarnwick.Tarnwick.png)
endforeach()
foreach(program ${programs})
  list(APPEND expected ${BINDIR}/${program} ${MANDIR}/man1/${program}.1.gz)
endforeach()
foreach(file ${expected})
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# bin/ holds the programs and nothing else: no folders, no data.
file(GLOB in_bin RELATIVE "${PREFIX}/${BINDIR}" "${PREFIX}/${BINDIR}/*")
list(SORT in_bin)
set(wanted ${programs})
list(SORT wanted)
if(NOT in_bin STREQUAL wanted)
  message(FATAL_ERROR "bin/ holds '${in_bin}', expected '${wanted}'")
endif()

# Data files are not executable.
file(GLOB_RECURSE data_files "${PREFIX}/${DATADIR}/*" "${PREFIX}/${MANDIR}/*")
foreach(file ${data_files})
  execute_process(COMMAND test -x "${file}" RESULT_VARIABLE not_executable)
  if(not_executable EQUAL 0)
    message(FATAL_ERROR "an executable data file: ${file}")
  endif()
endforeach()

# The help pages are still copied beside the program in the build tree.
foreach(page help/enu/tarnwick.html help/cht/tarnwick.html)
  if(NOT EXISTS "${BUILD}/${page}")
    message(FATAL_ERROR "not in the build tree: ${page}")
  endif()
endforeach()

# The desktop's validators, as a distribution's packaging checks run them.
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
find_program(APPSTREAMCLI appstreamcli)
if(NOT DESKTOP_FILE_VALIDATE OR NOT APPSTREAMCLI)
  # A distribution's build may lack them: the layout is checked, the validation skipped, unless
  # CI asks for every check.
  if(NOT "$ENV{CI}" STREQUAL "true")
    message("validators skipped: desktop-file-validate and appstreamcli are not installed "
            "(Debian packages desktop-file-utils and appstream)")
    return()
  endif()
  message(FATAL_ERROR "desktop-file-validate and appstreamcli are needed "
                      "(Debian packages desktop-file-utils and appstream)")
endif()
execute_process(
  COMMAND "${DESKTOP_FILE_VALIDATE}" "${PREFIX}/${DATADIR}/applications/org.tarnwick.Tarnwick.desktop"
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate: ${out}")
endif()
# --no-net: the screenshots' addresses are checked for their form only.
execute_process(
  COMMAND "${APPSTREAMCLI}" validate --no-net --explain
          "${PREFIX}/${DATADIR}/metainfo/org.tarnwick.Tarnwick.metainfo.xml"
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0 OR out MATCHES "(^|\n)[EWI]:")
  message(FATAL_ERROR "appstreamcli validate: ${out}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
