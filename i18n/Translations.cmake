# SPDX-License-Identifier: MIT
# The English catalogue: i18n/zindrel_en.ts, kept by lupdate from the
# sources (whose texts are Japanese), compiled by lrelease into a .qm that
# is built into the program as the resource :/i18n/zindrel_en.qm.
#
#   cmake --build build --target zindrel_lupdate   # new texts into the .ts
#
# The CTest i18n_catalogue_complete fails while a text of the sources has
# no finished English entry or the catalogue holds one the sources lost.

set(ZINDREL_TS ${CMAKE_SOURCE_DIR}/i18n/zindrel_en.ts)
set(_qt_bin_hints /usr/lib/qt6/bin)
if(QT6_INSTALL_PREFIX AND QT6_INSTALL_BINS)
  list(PREPEND _qt_bin_hints ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS})
endif()
find_program(ZINDREL_LUPDATE NAMES lupdate-qt6 lupdate HINTS ${_qt_bin_hints})
find_program(ZINDREL_LRELEASE NAMES lrelease-qt6 lrelease HINTS ${_qt_bin_hints})

# Every source and header of the program, tests, tools and build trees left out.
file(GLOB_RECURSE _i18n_sources CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/*.cpp ${CMAKE_SOURCE_DIR}/*.h)
set(ZINDREL_I18N_SOURCES)
foreach(src ${_i18n_sources})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
  if(rel MATCHES "^(build[^/]*|tools|fuzz|bench|ifmeter|\\.[^/]*)/" OR rel MATCHES "(^|/)tests/"
     OR src MATCHES "^${CMAKE_BINARY_DIR}/")
    continue()
  endif()
  list(APPEND ZINDREL_I18N_SOURCES ${src})
endforeach()
set(ZINDREL_I18N_LIST ${CMAKE_BINARY_DIR}/i18n/sources.lst)
string(REPLACE ";" "\n" _i18n_lines "${ZINDREL_I18N_SOURCES}")
file(CONFIGURE OUTPUT ${ZINDREL_I18N_LIST} CONTENT "${_i18n_lines}\n")

set(ZINDREL_LUPDATE_OPTIONS -silent -locations none -no-ui-lines -source-language ja
    -target-language en -tr-function-alias QT_TRANSLATE_NOOP+=ZD_TRANSLATE_NOOP)

function(zindrel_add_translations target)
  if(NOT EXISTS "${ZINDREL_LRELEASE}" OR NOT EXISTS "${ZINDREL_LUPDATE}")
    message(FATAL_ERROR "lupdate/lrelease were not found: install the Debian package "
      "qt6-l10n-tools (without them the program could not speak English)")
  endif()
  set(qm ${CMAKE_BINARY_DIR}/i18n/zindrel_en.qm)
  add_custom_command(OUTPUT ${qm}
    COMMAND ${ZINDREL_LRELEASE} -silent ${ZINDREL_TS} -qm ${qm}
    DEPENDS ${ZINDREL_TS}
    COMMENT "Compiling the English catalogue"
    VERBATIM)
  set_source_files_properties(${qm} PROPERTIES GENERATED TRUE)
  # Stored as they are: read in place at every start, where a compressed
  # catalogue would cost a copy and the decompressor's pages.
  qt_add_resources(${target} zindrel_i18n PREFIX /i18n BASE ${CMAKE_BINARY_DIR}/i18n FILES ${qm}
    OPTIONS -no-compress)

  add_custom_target(zindrel_lupdate
    COMMAND ${ZINDREL_LUPDATE} ${ZINDREL_LUPDATE_OPTIONS} @${ZINDREL_I18N_LIST} -ts ${ZINDREL_TS}
    COMMENT "Updating i18n/zindrel_en.ts from the sources"
    VERBATIM)

  add_test(NAME i18n_catalogue_complete
    COMMAND ${CMAKE_COMMAND} -DLUPDATE=${ZINDREL_LUPDATE} -DTS=${ZINDREL_TS}
            -DLIST=${ZINDREL_I18N_LIST} -DWORK=${CMAKE_BINARY_DIR}/i18n/check
            "-DOPTIONS=${ZINDREL_LUPDATE_OPTIONS}"
            -P ${CMAKE_SOURCE_DIR}/i18n/CheckCatalogue.cmake)
endfunction()
