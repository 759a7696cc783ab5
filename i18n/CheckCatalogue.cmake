# SPDX-License-Identifier: MIT
# Runs lupdate over the sources into a copy of the catalogue and fails when a
# text has no finished translation, the catalogue holds texts the sources
# no longer have, or a translation still holds Japanese (kana, kanji, CJK
# punctuation or full-width forms), which would put two languages in one
# message. Variables: LUPDATE, TS, LIST, WORK, OPTIONS.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
get_filename_component(name ${TS} NAME)
set(copy ${WORK}/${name})
file(COPY_FILE ${TS} ${copy})
execute_process(COMMAND ${LUPDATE} ${OPTIONS} @${LIST} -ts ${copy}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "lupdate failed (${result}):\n${out}${err}")
endif()

file(READ ${copy} text)
# The text's own semicolons (&amp;) would split the list of messages.
string(REPLACE ";" "@SEMICOLON@" text "${text}")
string(REGEX MATCHALL "<message>([^<]|<[^/]|</[^m])*</message>" messages "${text}")
set(problems "")
foreach(message IN LISTS messages)
  if(message MATCHES "type=\"(unfinished|vanished|obsolete)\"")
    set(kind ${CMAKE_MATCH_1})
    string(REGEX MATCH "<source>[^<]*</source>" source "${message}")
    string(REPLACE "@SEMICOLON@" ";" source "${source}")
    string(APPEND problems "  ${kind}: ${source}\n")
  elseif(message MATCHES "<translation>([^<]*)</translation>")
    # CMake's regular expressions see bytes: match the UTF-8 lead bytes in
    # hex, one byte per field so that no match straddles two bytes.
    # U+3000-30FF: e3 80-83; U+3400-9FFF: e3 90-bf, e4-e9; U+FF00-FFEF: ef bc-bf.
    string(HEX "${CMAKE_MATCH_1}" hex)
    string(REGEX REPLACE "(..)" "\\1 " hex "${hex}")
    if(hex MATCHES "(^| )(e3 (8[0-3]|9.|a.|b.)|e[4-9]|ef b[c-f]) ")
      string(REGEX MATCH "<source>[^<]*</source>" source "${message}")
      string(REPLACE "@SEMICOLON@" ";" source "${source}")
      string(APPEND problems "  Japanese in the English: ${source}\n")
    endif()
  endif()
endforeach()
if(problems)
  message(FATAL_ERROR "i18n/${name} is not in step with the sources:\n${problems}"
    "unfinished: a text with no English yet; vanished/obsolete: a text the sources lost;\n"
    "Japanese in the English: a translation that is not all English.\n"
    "Run `cmake --build build --target zindrel_lupdate`, write the English in "
    "i18n/${name} (and drop type=\"unfinished\"), and delete the lost entries.")
endif()
message(STATUS "${name}: every text has its English")
