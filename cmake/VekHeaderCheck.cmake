# Checks that no file outside vek/ includes a header of the library that is not installed:
# plug-ins, tools, tests, benchmarks and fuzz targets build against the public surface alone.
#   cmake -DVEK_SOURCE_DIR=<tree> -DVEK_PUBLIC_HEADERS=<header,...> -P VekHeaderCheck.cmake
# VEK_PUBLIC_HEADERS names the installed headers relative to vek/ ("util/text.h"), separated
# by commas.

cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" VEK_PUBLIC_HEADERS "${VEK_PUBLIC_HEADERS}")

set(folders bench fuzz plugins tests tools examples)
set(sources)
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE found ${VEK_SOURCE_DIR}/${folder}/*.cpp ${VEK_SOURCE_DIR}/${folder}/*.h)
  list(APPEND sources ${found})
endforeach()

set(failures)
foreach(source IN LISTS sources)
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"vek/")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"vek/([^\"]+)\".*" "\\1" header "${line}")
    if(NOT header IN_LIST VEK_PUBLIC_HEADERS)
      file(RELATIVE_PATH name ${VEK_SOURCE_DIR} ${source})
      list(APPEND failures "${name} includes the private header vek/${header}")
    endif()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n  " report)
  message(FATAL_ERROR "Private headers included outside vek/:\n  ${report}")
endif()
