# Installs the built tree into an empty prefix and checks that the program has its help folder
# beside it there, as in the build tree.
# Run with: cmake -DBUILD=<build tree> -DPREFIX=<empty folder> -DBINDIR=<bin folder name> -P this
foreach(var BUILD PREFIX BINDIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "installing failed")
endif()
foreach(expected tarnwick help/enu/tarnwick.html help/cht/tarnwick.html)
  if(NOT EXISTS "${PREFIX}/${BINDIR}/${expected}")
    message(FATAL_ERROR "not installed: ${BINDIR}/${expected}")
  endif()
  if(NOT EXISTS "${BUILD}/${expected}")
    message(FATAL_ERROR "not in the build tree: ${expected}")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
