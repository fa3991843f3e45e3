# The product folder the build assembles under ${PROJECT_BINARY_DIR}/product and installs as
# ${VEK_PRODUCT_INSTALL_DIR}: orgs, plugins, effects, meshes and images.
#
# vek_add_product_plugin(<target>) puts a plug-in module among the product's plug-ins: the build
# copies it into product/plugins and the install puts it into the installed product's plugins.
include_guard(GLOBAL)

set(VEK_PRODUCT_DIR ${PROJECT_BINARY_DIR}/product)
set(VEK_PRODUCT_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/vek CACHE STRING
    "Where the product folder is installed, relative to the install prefix")

function(vek_add_product_plugin target)
  if(NOT TARGET ${target})
    message(FATAL_ERROR "vek_add_product_plugin: no target ${target}")
  endif()
  set_property(GLOBAL APPEND PROPERTY VEK_PRODUCT_PLUGINS ${target})
endfunction()

# Runs once every folder has been read, so that plug-ins registered anywhere are taken.
function(_vek_product_plugins)
  set(VEK_PRODUCT_DIR ${PROJECT_BINARY_DIR}/product)
  get_property(plugins GLOBAL PROPERTY VEK_PRODUCT_PLUGINS)
  set(copies)
  foreach(target IN LISTS plugins)
    get_target_property(name ${target} OUTPUT_NAME)
    if(NOT name)
      set(name ${target})
    endif()
    get_target_property(prefix ${target} PREFIX)
    if(prefix STREQUAL "prefix-NOTFOUND")
      set(prefix ${CMAKE_SHARED_MODULE_PREFIX})
    endif()
    set(copy ${VEK_PRODUCT_DIR}/plugins/${prefix}${name}${CMAKE_SHARED_MODULE_SUFFIX})
    add_custom_command(OUTPUT ${copy}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${VEK_PRODUCT_DIR}/plugins
      COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}> ${copy}
      DEPENDS ${target} $<TARGET_FILE:${target}>
      COMMENT "Putting ${target} into the product folder"
      VERBATIM)
    list(APPEND copies ${copy})
    install(TARGETS ${target} LIBRARY DESTINATION ${VEK_PRODUCT_INSTALL_DIR}/plugins)
  endforeach()
  # The catalogue caches in orgs are made by the library from the folders on first use; a build
  # that changes the plug-ins or the effects removes them, so that the next use scans again.
  set(stamp ${PROJECT_BINARY_DIR}/product-orgs.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${VEK_PRODUCT_DIR}/orgs/effects.org
            ${VEK_PRODUCT_DIR}/orgs/plugins.org
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${copies} ${PROJECT_BINARY_DIR}/product-content.stamp
    COMMENT "Dropping the product's catalogue caches"
    VERBATIM)
  add_custom_target(vek_product_plugins ALL DEPENDS ${copies} ${stamp})
  add_dependencies(vek_product_plugins vek_product_content)
  if(TARGET vek_product)
    add_dependencies(vek_product vek_product_plugins)
  endif()
  if(VEK_BUILD_TESTS)
    get_property(files GLOBAL PROPERTY VEK_PRODUCT_FILES)
    list(APPEND files ${copies})
    list(TRANSFORM files REPLACE "^${VEK_PRODUCT_DIR}/" "")
    string(REPLACE ";" "|" expected "${files}")
    add_test(NAME product.folder_holds_every_file
      COMMAND ${CMAKE_COMMAND} -DVEK_PRODUCT_DIR=${VEK_PRODUCT_DIR} "-DVEK_PRODUCT_FILES=${expected}"
              -P ${PROJECT_SOURCE_DIR}/cmake/VekProductCheck.cmake)
  endif()
  install(DIRECTORY ${VEK_PRODUCT_DIR}/ DESTINATION ${VEK_PRODUCT_INSTALL_DIR}
          USE_SOURCE_PERMISSIONS
          PATTERN "plugins" EXCLUDE
          PATTERN "frei0r" EXCLUDE
          PATTERN "*.org" EXCLUDE)
endfunction()

cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _vek_product_plugins)
