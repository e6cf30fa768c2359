# SPDX-License-Identifier: Apache-2.0
# Adds the project to a parent project with add_subdirectory, builds the help pages there and
# checks that they and the program (its path as CMake will build it) land in the subproject's
# build folder. The program itself is not compiled: the other builds compile the same sources.
# Run with: cmake -DSOURCE=<tree> -DWORK=<empty folder> -DGENERATOR=<name> -DCOMPILER=<c++> -P this
foreach(var SOURCE WORK GENERATOR COMPILER)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/parent")
file(WRITE "${WORK}/parent/CMakeLists.txt"
  "cmake_minimum_required(VERSION 3.16)\n"
  "project(Parent LANGUAGES CXX)\n"
  "add_subdirectory(\"${SOURCE}\" tarnwick)\n"
  "file(GENERATE OUTPUT program.txt CONTENT \"$<TARGET_FILE:tarnwick>\")\n")

execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${WORK}/parent" -B "${WORK}/build" -G "${GENERATOR}"
          "-DCMAKE_CXX_COMPILER=${COMPILER}" "-DCMAKE_PREFIX_PATH=${PREFIX_PATH}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "configuring the parent project failed")
endif()

execute_process(
  COMMAND "${CMAKE_COMMAND}" --build "${WORK}/build" --target tarnwick_help tarnwick_resources
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "building the help pages and resources in the parent project failed")
endif()

file(READ "${WORK}/build/program.txt" program)
if(NOT program STREQUAL "${WORK}/build/tarnwick/tarnwick")
  message(FATAL_ERROR "the program would be built at ${program}, not in tarnwick/ of the parent's build")
endif()
foreach(expected help/enu/tarnwick.html help/cht/tarnwick.html generated/app/version.h)
  if(NOT EXISTS "${WORK}/build/tarnwick/${expected}")
    message(FATAL_ERROR "missing in the parent's build: tarnwick/${expected}")
  endif()
endforeach()
# Nothing of Tarnwick may land in the parent's own build folder.
if(EXISTS "${WORK}/build/help")
  message(FATAL_ERROR "the help pages were copied into the parent's build folder")
endif()
file(REMOVE_RECURSE "${WORK}")
