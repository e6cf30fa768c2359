# Adds the project to a three-line parent project with add_subdirectory, builds the program there
# and checks that it and its help pages land in the subproject's build folder.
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
  "add_subdirectory(\"${SOURCE}\" tarnwick)\n")

execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${WORK}/parent" -B "${WORK}/build" -G "${GENERATOR}"
          "-DCMAKE_CXX_COMPILER=${COMPILER}" "-DCMAKE_PREFIX_PATH=${PREFIX_PATH}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "configuring the parent project failed")
endif()

cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
execute_process(
  COMMAND "${CMAKE_COMMAND}" --build "${WORK}/build" --target tarnwick -j ${cores}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "building the program in the parent project failed")
endif()

foreach(expected tarnwick help/enu/tarnwick.html help/cht/tarnwick.html)
  if(NOT EXISTS "${WORK}/build/tarnwick/${expected}")
    message(FATAL_ERROR "missing in the parent's build: tarnwick/${expected}")
  endif()
endforeach()
# Nothing of Tarnwick may land in the parent's own build folder.
if(EXISTS "${WORK}/build/help")
  message(FATAL_ERROR "the help pages were copied into the parent's build folder")
endif()
file(REMOVE_RECURSE "${WORK}")
