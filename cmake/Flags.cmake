# Warnings, hardening and sanitizers, as interface targets that reach the
# project's own targets only: caproiftcp_apply_flags(), called once every
# target is defined, links them into each target whose directory lies in
# this source tree. GoogleTest, built from source or found installed, gets
# none of them, so its code never breaks the build under -Werror.
#
#   caproiftcp_warnings    every target: -Wall -Wextra and more, with
#                          conversions and C++ casts written out
#   caproiftcp_sanitizers  every target, with CAPROIFTCP_SANITIZE or
#                          CAPROIFTCP_FUZZ, except those that set the
#                          target property CAPROIFTCP_UNSANITIZED
#   caproiftcp_hardening   what ships (src/, programs/, support/): stack
#                          protector, FORTIFY (optimised builds), full RELRO
#
# Every executable is position independent (CMAKE_POSITION_INDEPENDENT_CODE
# with check_pie_supported).

include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)

# Conversions that change a value's sign or width, and C-style casts, are
# written out: static_cast and types that fit.
add_library(caproiftcp_warnings INTERFACE)
target_compile_options(caproiftcp_warnings INTERFACE
  -Wall -Wextra -Wshadow -Wformat=2 -Wswitch -Wconversion -Wsign-conversion
  $<$<COMPILE_LANGUAGE:CXX>:-Wold-style-cast>
  $<$<BOOL:${CAPROIFTCP_WERROR}>:-Werror>)

# CAPROIFTCP_SANITIZER_FLAGS: also for hosts that the tests build
# themselves, since a sanitized plug-in loads only into a sanitized process.
add_library(caproiftcp_sanitizers INTERFACE)
set(CAPROIFTCP_SANITIZER_FLAGS "")
if(CAPROIFTCP_SANITIZE)
  set(CAPROIFTCP_SANITIZER_FLAGS -fsanitize=address,undefined)
  target_compile_options(caproiftcp_sanitizers INTERFACE
    ${CAPROIFTCP_SANITIZER_FLAGS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(caproiftcp_sanitizers INTERFACE ${CAPROIFTCP_SANITIZER_FLAGS})
endif()
if(CAPROIFTCP_FUZZ)
  # Coverage for libFuzzer in everything the fuzz targets link.
  target_compile_options(caproiftcp_sanitizers INTERFACE -fsanitize=fuzzer-no-link)
endif()

add_library(caproiftcp_hardening INTERFACE)
target_compile_options(caproiftcp_hardening INTERFACE -fstack-protector-strong)
# FORTIFY needs the optimiser; the Debug builds are the sanitized ones.
target_compile_definitions(caproiftcp_hardening INTERFACE
  $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
target_link_options(caproiftcp_hardening INTERFACE -Wl,-z,relro,-z,now)

# The directories below `dir` that belong to this source tree, `dir` too.
function(_caproiftcp_project_directories dir out)
  set(dirs ${dir})
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${subdir}" NORMALIZE inside)
    if(inside)
      _caproiftcp_project_directories(${subdir} below)
      list(APPEND dirs ${below})
    endif()
  endforeach()
  set(${out} ${dirs} PARENT_SCOPE)
endfunction()

function(caproiftcp_apply_flags)
  _caproiftcp_project_directories(${PROJECT_SOURCE_DIR} dirs)
  foreach(dir IN LISTS dirs)
    cmake_path(RELATIVE_PATH dir BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE relative)
    string(REGEX MATCH "^[^/]*" top "${relative}")
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
        continue()
      endif()
      target_link_libraries(${target} PRIVATE caproiftcp_warnings)
      get_target_property(unsanitized ${target} CAPROIFTCP_UNSANITIZED)
      if(NOT unsanitized)
        target_link_libraries(${target} PRIVATE caproiftcp_sanitizers)
      endif()
      if(top MATCHES "^(src|programs|support)$")
        target_link_libraries(${target} PRIVATE caproiftcp_hardening)
      endif()
    endforeach()
  endforeach()
endfunction()
