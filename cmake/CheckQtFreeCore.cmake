# The firmware shares schemas/tables, store and protocol with us and has no Qt. Each of
# their sources must compile with the project root as the only include path, so a Qt
# header (or any other outside one) creeping in fails here rather than in the firmware.
#   cmake -DSOURCE_DIR=<project root> -DCXX=<C++ compiler> -P CheckQtFreeCore.cmake
foreach(var SOURCE_DIR CXX)
  if(NOT ${var})
    message(FATAL_ERROR "CheckQtFreeCore: ${var} is not set")
  endif()
endforeach()

set(folders schemas/tables store protocol)
set(sources)
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE found ${SOURCE_DIR}/${folder}/*.cpp)
  list(APPEND sources ${found})
endforeach()
list(SORT sources)
if(NOT sources)
  message(FATAL_ERROR "CheckQtFreeCore: no sources under ${folders} in ${SOURCE_DIR}")
endif()

set(failures "")
set(failed 0)
foreach(src IN LISTS sources)
  execute_process(
    COMMAND ${CXX} -std=c++17 -fsyntax-only -I${SOURCE_DIR} ${src}
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE out
    ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    math(EXPR failed "${failed} + 1")
    file(RELATIVE_PATH name ${SOURCE_DIR} ${src})
    string(APPEND failures "\n---- ${name}\n${out}")
  endif()
endforeach()

list(LENGTH sources count)
if(failed)
  message(FATAL_ERROR "${failed} of ${count} core sources do not compile without Qt:${failures}")
endif()
message(STATUS "Qt-free core: ${count} sources compile with only the project root on the include path")
