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
separate_arguments(flags UNIX_COMMAND "${flags}")
run(c++ ${extra_flags} ${VEK_CONSUMER_SOURCE}/consumer.cpp ${flags} -o ${VEK_WORK_DIR}/consumer-pc)
run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix}/lib ${VEK_WORK_DIR}/consumer-pc)
