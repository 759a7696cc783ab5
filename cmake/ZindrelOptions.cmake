# SPDX-License-Identifier: MIT
option(ZINDREL_WERROR "Treat warnings as errors" OFF)
option(ZINDREL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(ZINDREL_FUZZ "Build the libFuzzer targets (clang only)" OFF)

set(ZINDREL_WARNINGS -Wall -Wextra -Wpedantic -Wold-style-cast -Wnon-virtual-dtor)
if(ZINDREL_WERROR)
  list(APPEND ZINDREL_WARNINGS -Werror)
endif()

if(ZINDREL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# The C++ runtime linked into a target rather than loaded beside it: loading
# libstdc++.so costs a process about a megabyte of resident pages however
# little of it is used, which the status bar feed (one a bar's output) and
# the statistics library it loads do not pay. Their exports are C, so no
# C++ object crosses to another copy of the runtime. Sanitizer builds keep
# the shared runtime, whose allocator the sanitizers replace.
set(ZINDREL_STATIC_RUNTIME OFF)
if(NOT ZINDREL_SANITIZE)
  set(ZINDREL_STATIC_RUNTIME ON)
endif()
function(zindrel_static_runtime target)
  if(ZINDREL_STATIC_RUNTIME)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc -Wl,--exclude-libs,ALL)
  endif()
endfunction()

# Debug builds check container bounds too.
add_compile_definitions($<$<CONFIG:Debug>:_GLIBCXX_ASSERTIONS>)

# Warnings and defaults for the project's own targets (not for Qt's
# generated sources, which are compiled with the same target though).
function(zindrel_target_defaults target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:${ZINDREL_WARNINGS}>
    $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra -Wpedantic $<$<BOOL:${ZINDREL_WERROR}>:-Werror>>)
endfunction()

# A GoogleTest program: linked with gtest_main unless it brings its own main.
# Discovery runs at test time, so no test program is started during the build.
# PREFIX goes before each test's name (a folder's tests then match its name).
function(zindrel_add_gtest name)
  cmake_parse_arguments(ARG "OWN_MAIN" "PREFIX" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  zindrel_target_defaults(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${ARG_PREFIX}"
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# What the program and its tests cannot do without. A missing part stops the
# configure with the Debian package (or the folder) to bring back, rather
# than quietly leaving a feature or a test out of the build.
# A macro: what find_package sets (the Qt version its commands dispatch on,
# among others) must reach the caller's scope.
macro(zindrel_require_qt)
  foreach(component ${ARGN})
    find_package(Qt6 6.2 QUIET COMPONENTS ${component})
    if(NOT TARGET Qt6::${component})
      message(FATAL_ERROR "Qt 6 ${component} was not found: install the Debian package "
        "qt6-base-dev (bash scripts/deps.sh test installs everything the build uses)")
    endif()
  endforeach()
endmacro()

function(zindrel_add_parts)
  foreach(dir ${ARGN})
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
      message(FATAL_ERROR "The folder ${dir}/ is missing from the source tree: "
        "the program is built from all of its folders")
    endif()
    add_subdirectory(${CMAKE_SOURCE_DIR}/${dir} ${CMAKE_BINARY_DIR}/${dir})
  endforeach()
endfunction()
