# Installs the build into a scratch prefix, then builds and runs an outside consumer twice:
# once through the CMake package, once through pkg-config.
file(REMOVE_RECURSE ${VEK_WORK_DIR})
set(prefix ${VEK_WORK_DIR}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}\n${out}\n${err}")
  endif()
endfunction()

run(${CMAKE_COMMAND} --install ${VEK_BUILD_DIR} --prefix ${prefix})
foreach(private platform resources gdi windowsystem testsupport scene/fieldreader.h
        scene/fieldwriter.h scene/channelvalue.h gui/customcontrol.h)
  if(EXISTS ${prefix}/include/vek/${private})
    message(FATAL_ERROR "the library's own vek/${private} was installed")
  endif()
endforeach()

# The installed command runs from the installed tree alone: its run path finds the installed
# libvek.so, it finds the product folder installed beside it, and its manual page is there.
set(ENV{VEK_REGISTRY} ${VEK_WORK_DIR}/store)
unset(ENV{VEK_PRODUCT})
unset(ENV{LD_LIBRARY_PATH})
run(${prefix}/bin/vek --version)
run(${prefix}/bin/vek render --frames 2 --size 16x12 --out ${VEK_WORK_DIR}/frames)
if(NOT EXISTS ${VEK_WORK_DIR}/frames/frame0002.png)
  message(FATAL_ERROR "the installed vek wrote no frames")
endif()
run(${prefix}/bin/vek check Push)
if(NOT EXISTS ${prefix}/share/man/man1/vek.1)
  message(FATAL_ERROR "the manual page of vek was not installed")
endif()

# A sanitized library needs a sanitized program around it.
set(extra_flags "")
if(VEK_SANITIZE)
  set(extra_flags -fsanitize=address,undefined)
endif()

run(${CMAKE_COMMAND} -S ${VEK_CONSUMER_SOURCE} -B ${VEK_WORK_DIR}/cmake-build -G ${VEK_GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} "-DCMAKE_CXX_FLAGS=${extra_flags}")
run(${CMAKE_COMMAND} --build ${VEK_WORK_DIR}/cmake-build)
run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix}/lib ${VEK_WORK_DIR}/cmake-build/consumer)
file(GLOB plugin_module ${VEK_WORK_DIR}/cmake-build/*consumer_plugin.so)
execute_process(COMMAND nm -D --defined-only ${plugin_module} OUTPUT_VARIABLE plugin_symbols)
if(NOT plugin_symbols MATCHES "vek_resource_script_size")
  message(FATAL_ERROR "the outside plug-in does not export its resource script")
endif()
foreach(entry plug_getcount plug_getinfo plug_create)
  if(NOT plugin_symbols MATCHES "T ${entry}\n")
    message(FATAL_ERROR "the outside plug-in does not export ${entry}")
  endif()
endforeach()

file(GLOB_RECURSE pc_file ${prefix}/*/vek.pc)
get_filename_component(pc_dir "${pc_file}" DIRECTORY)
execute_process(COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${pc_dir}
                pkg-config --cflags --libs vek
                OUTPUT_VARIABLE flags RESULT_VARIABLE result OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "pkg-config does not know the installed vek.pc")
endif()
file(READ ${pc_file} pc_text)
if(NOT pc_text MATCHES "\nLicense: MIT\n" OR NOT EXISTS ${prefix}/share/doc/vek/LICENSE)
  message(FATAL_ERROR "the installed package does not name its licence")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
run(c++ ${extra_flags} ${VEK_CONSUMER_SOURCE}/consumer.cpp ${flags} -o ${VEK_WORK_DIR}/consumer-pc)
run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix}/lib ${VEK_WORK_DIR}/consumer-pc)

# The examples: a host program and two plug-in modules built outside the tree against the
# installed package. The modules go into the installed product folder (the plug-in catalogue's
# cache is removed so that it is built again with them); the host renders through each.
run(${CMAKE_COMMAND} -S ${VEK_EXAMPLES_SOURCE} -B ${VEK_WORK_DIR}/examples -G ${VEK_GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} "-DCMAKE_CXX_FLAGS=${extra_flags}")
run(${CMAKE_COMMAND} --build ${VEK_WORK_DIR}/examples)
file(GLOB example_modules ${VEK_WORK_DIR}/examples/*example*.so)
file(COPY ${example_modules} DESTINATION ${prefix}/lib/vek/plugins)
file(REMOVE ${prefix}/lib/vek/orgs/plugins.org)

function(expecthost expected)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix}/lib
                  ${VEK_WORK_DIR}/examples/examplehost ${prefix}/lib/vek ${ARGN}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0 OR NOT out MATCHES "${expected}")
    message(FATAL_ERROR "examplehost ${ARGN}: status ${result}, wanted ${expected}\n${out}\n${err}")
  endif()
endfunction()
# The example engine paints black at the start and white at the end.
expecthost("frame 1: mean 0.0\n.*frame 5: mean 255.0\n" Push "Example Engine")
# The software engine shows clip A (mean 80) at the start of Push and clip B at its end.
expecthost("frame 1: mean 80.0\n.*frame 5: mean 156.7\n" Push "Soft Engine")
# The squash modifier halves the height of the cube's face that fills the first frame.
expecthost("frame 1: mean 40.0\n" Cube "Soft Engine" "Example Squash")
