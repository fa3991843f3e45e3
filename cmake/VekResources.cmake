# vek_add_resources(<target> <script.rc> [INCLUDE_DIRECTORIES <dir>...] [DEPENDS <file>...])
#
# Embeds a resource script (the .rc text form: string tables, dialog templates, #define
# constants) in a module, shared library or program, where the library's platform layer finds
# it at run time. The TGA pictures that the script's ICON and BITMAP statements name, searched
# like local headers (beside the script, then in the INCLUDE_DIRECTORIES), go into a table
# beside it (see the table's layout below).
#
# On Windows the script text and the table are compiled by the resource compiler into the
# target as RCDATA resources named VEK_SCRIPT and VEK_FILES. Elsewhere the script becomes a
# byte array behind two symbols with C linkage that the target exports: `vek_resource_script`
# (the bytes, followed by a NUL that is not counted) and `vek_resource_script_size` (an
# unsigned long); the table follows behind `vek_resource_files` and `vek_resource_files_size`
# in the same way. A program gets ENABLE_EXPORTS for this. The symbols have protected
# visibility: every module defines the same names, and each module's own references must stay
# with its own copy.
#
# Local headers that the script includes with #include "name" are put in place of their
# #include lines when the script is embedded, searched beside the including file and then in
# the INCLUDE_DIRECTORIES given (relative ones from the calling folder), so the constants a
# module's code shares with its script come along. Each header is put in once, where it is
# first included, as if it had #pragma once. #include <name> lines are left to the
# parser, which passes over them, as it does over a quoted header that cannot be found (the
# build warns about that one). DEPENDS names files that the build makes (pictures, headers)
# and the embedding waits for. Each target takes one script.
#
# Run as a script (cmake -P) this file does the embedding step itself.

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED VEK_RESOURCES_EMBED)
  cmake_policy(VERSION 3.25)
  string(REPLACE "|" ";" VEK_RESOURCES_INCLUDE_DIRECTORIES "${VEK_RESOURCES_INCLUDE_DIRECTORIES}")

  # Puts the local headers included by `content` (a file in `folder`) in place, each header
  # once, where it is first included.
  function(_vek_resources_inline content folder result)
    set(text "\n${content}")
    string(REGEX MATCHALL "\n[ \t]*#[ \t]*include[ \t]*\"[^\"\n]+\"" directives "${text}")
    list(REMOVE_DUPLICATES directives)
    foreach(directive IN LISTS directives)
      string(REGEX REPLACE ".*\"([^\"]+)\"" "\\1" name "${directive}")
      set(found "")
      foreach(dir IN ITEMS "${folder}" ${VEK_RESOURCES_INCLUDE_DIRECTORIES})
        if(EXISTS "${dir}/${name}" AND NOT IS_DIRECTORY "${dir}/${name}")
          set(found "${dir}/${name}")
          break()
        endif()
      endforeach()
      if(found STREQUAL "")
        message(WARNING "${VEK_RESOURCES_SCRIPT}: cannot find the included file \"${name}\"")
        continue()
      endif()
      get_filename_component(found "${found}" REALPATH)
      get_property(inlined GLOBAL PROPERTY _VEK_RESOURCES_DEPENDS)
      if(found IN_LIST inlined)
        string(REPLACE "${directive}" "\n" text "${text}")
        continue()
      endif()
      set_property(GLOBAL APPEND PROPERTY _VEK_RESOURCES_DEPENDS "${found}")
      file(READ "${found}" header)
      get_filename_component(header_folder "${found}" DIRECTORY)
      _vek_resources_inline("${header}" "${header_folder}" header)
      # The header's last line must not run into the script's next one.
      string(REPLACE "${directive}" "\n${header}\n" text "${text}")
    endforeach()
    string(SUBSTRING "${text}" 1 -1 text)
    set(${result} "${text}" PARENT_SCOPE)
  endfunction()

  file(READ "${VEK_RESOURCES_SCRIPT}" script)
  get_filename_component(script_folder "${VEK_RESOURCES_SCRIPT}" DIRECTORY)
  _vek_resources_inline("${script}" "${script_folder}" script)

  # The pictures of `id ICON "file"` and `id BITMAP "file"` statements, found beside the script
  # or in the include directories, go into a second table: per file a 4-byte little-endian name length, the name as written,
  # a 4-byte length and the file's bytes.
  function(_vek_resources_le32 value result)
    set(out "")
    foreach(shift 0 8 16 24)
      math(EXPR byte "(${value} >> ${shift}) & 255" OUTPUT_FORMAT HEXADECIMAL)
      string(SUBSTRING "${byte}" 2 -1 byte)
      string(LENGTH "${byte}" digits)
      if(digits EQUAL 1)
        set(byte "0${byte}")
      endif()
      string(APPEND out "${byte}")
    endforeach()
    set(${result} "${out}" PARENT_SCOPE)
  endfunction()
  # The bytes of `hex` as lines of quoted strings for an RCDATA block, 32 bytes a line.
  function(_vek_resources_rcdata hex result)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "%\\1" data "${hex}")
    string(REPEAT "%[0-9a-f][0-9a-f]" 32 row)
    string(REGEX REPLACE "(${row})" "\\1\"\n  \"" data "${data}")
    string(REPLACE "%" "\\x" data "${data}")
    set(${result} "  \"${data}\"" PARENT_SCOPE)
  endfunction()
  set(images_hex "")
  string(REGEX MATCHALL "\n[ \t]*[A-Za-z0-9_]+[ \t]+(ICON|BITMAP)[ \t]+[^\n\"]*\"[^\"\n]+\""
         statements "\n${script}")
  set(embedded "")
  foreach(statement IN LISTS statements)
    string(REGEX REPLACE ".*\"([^\"]+)\"$" "\\1" name "${statement}")
    if(name IN_LIST embedded)
      continue()
    endif()
    list(APPEND embedded "${name}")
    set(picture "")
    foreach(dir IN ITEMS "${script_folder}" ${VEK_RESOURCES_INCLUDE_DIRECTORIES})
      if(EXISTS "${dir}/${name}" AND NOT IS_DIRECTORY "${dir}/${name}")
        set(picture "${dir}/${name}")
        break()
      endif()
    endforeach()
    if(picture STREQUAL "")
      message(WARNING "${VEK_RESOURCES_SCRIPT}: cannot find the picture \"${name}\"")
      continue()
    endif()
    set_property(GLOBAL APPEND PROPERTY _VEK_RESOURCES_DEPENDS "${picture}")
    file(SIZE "${picture}" picture_size)
    file(READ "${picture}" picture_hex HEX)
    string(HEX "${name}" name_hex)
    string(LENGTH "${name}" name_size)
    _vek_resources_le32(${name_size} name_length)
    _vek_resources_le32(${picture_size} picture_length)
    string(APPEND images_hex "${name_length}${name_hex}${picture_length}${picture_hex}")
  endforeach()
  string(HEX "${script}" script_hex)
  if(VEK_RESOURCES_WINDOWS)
    # Windows: a resource file for windres, both parts as RCDATA resources of fixed names,
    # written as strings of \x escapes (windres adds no terminating NUL to RCDATA strings).
    _vek_resources_rcdata("${script_hex}" script_data)
    _vek_resources_rcdata("${images_hex}" images_data)
    file(WRITE "${VEK_RESOURCES_OUTPUT}.new"
"// Generated from ${VEK_RESOURCES_SCRIPT} by vek_add_resources; do not edit.
LANGUAGE 0, 0
VEK_SCRIPT RCDATA
BEGIN
${script_data}
END
VEK_FILES RCDATA
BEGIN
${images_data}
END
")
  else()
    string(LENGTH "${images_hex}" images_size)
    math(EXPR images_size "${images_size} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," images "${images_hex}")
    string(REPEAT "0x[0-9a-f][0-9a-f]," 16 row)
    string(REGEX REPLACE "(${row})" "\\1\n" images "${images}")

    string(LENGTH "${script}" size)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${script_hex}")
    string(REGEX REPLACE "(${row})" "\\1\n" bytes "${bytes}")
    # Every module defines the same names; its own references stay with its own copy.
    set(export "__attribute__((visibility(\"protected\")))")
    file(WRITE "${VEK_RESOURCES_OUTPUT}.new"
"// Generated from ${VEK_RESOURCES_SCRIPT} by vek_add_resources; do not edit.
extern \"C\" {
${export} extern unsigned char const vek_resource_script[];
${export} extern unsigned long const vek_resource_script_size;
}
unsigned char const vek_resource_script[] = {
${bytes}0x00};
unsigned long const vek_resource_script_size = ${size}UL;
extern \"C\" {
${export} extern unsigned char const vek_resource_files[];
${export} extern unsigned long const vek_resource_files_size;
}
unsigned char const vek_resource_files[] = {
${images}0x00};
unsigned long const vek_resource_files_size = ${images_size}UL;
")
  endif()
  file(COPY_FILE "${VEK_RESOURCES_OUTPUT}.new" "${VEK_RESOURCES_OUTPUT}" ONLY_IF_DIFFERENT)
  file(REMOVE "${VEK_RESOURCES_OUTPUT}.new")

  get_property(depends GLOBAL PROPERTY _VEK_RESOURCES_DEPENDS)
  set(depfile "${VEK_RESOURCES_OUTPUT}: ${VEK_RESOURCES_SCRIPT}")
  foreach(header IN LISTS depends)
    string(REPLACE " " "\\ " header "${header}")
    string(APPEND depfile " \\\n  ${header}")
  endforeach()
  file(WRITE "${VEK_RESOURCES_DEPFILE}" "${depfile}\n")
  return()
endif()

include_guard(GLOBAL)
set_property(GLOBAL PROPERTY _VEK_RESOURCES_FILE "${CMAKE_CURRENT_LIST_FILE}")

function(vek_add_resources target script)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "INCLUDE_DIRECTORIES;DEPENDS")
  if(NOT TARGET ${target})
    message(FATAL_ERROR "vek_add_resources: no target ${target}")
  endif()
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(MODULE_LIBRARY|SHARED_LIBRARY|EXECUTABLE)$")
    message(FATAL_ERROR "vek_add_resources: ${target} is a ${type}; resources go into a "
                        "module, a shared library or a program")
  endif()
  get_target_property(taken ${target} VEK_RESOURCE_SCRIPT)
  if(taken)
    message(FATAL_ERROR "vek_add_resources: ${target} already has the resource script ${taken}")
  endif()

  get_filename_component(script "${script}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  set(include_dirs "")
  foreach(dir IN LISTS arg_INCLUDE_DIRECTORIES)
    get_filename_component(dir "${dir}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND include_dirs "${dir}")
  endforeach()
  string(REPLACE ";" "|" include_dirs_arg "${include_dirs}")

  get_property(embedder GLOBAL PROPERTY _VEK_RESOURCES_FILE)
  if(WIN32)
    set(output "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.rc")
  else()
    set(output "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp")
  endif()
  add_custom_command(OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -DVEK_RESOURCES_EMBED=1
            "-DVEK_RESOURCES_SCRIPT=${script}"
            "-DVEK_RESOURCES_OUTPUT=${output}"
            "-DVEK_RESOURCES_DEPFILE=${output}.d"
            "-DVEK_RESOURCES_INCLUDE_DIRECTORIES=${include_dirs_arg}"
            "-DVEK_RESOURCES_WINDOWS=${WIN32}"
            -P "${embedder}"
    MAIN_DEPENDENCY "${script}"
    DEPENDS "${embedder}" ${arg_DEPENDS}
    DEPFILE "${output}.d"
    COMMENT "Embedding the resource script ${script}"
    VERBATIM)
  # An object library of the calling folder owns the generated source, so that the target may
  # be defined in another folder.
  add_library(${target}_resources OBJECT "${output}")
  set_target_properties(${target}_resources PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_link_libraries(${target} PRIVATE ${target}_resources)
  set_target_properties(${target} PROPERTIES VEK_RESOURCE_SCRIPT "${script}")
  if(type STREQUAL "EXECUTABLE" AND NOT WIN32)
    set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
  endif()
endfunction()
