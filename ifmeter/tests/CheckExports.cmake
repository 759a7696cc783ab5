# SPDX-License-Identifier: MIT
cmake_minimum_required(VERSION 3.25)
# Checks that LIBRARY exports exactly the C functions of its headers: the
# sixteen Ifmeter_ functions, plus the IfmeterFake_ control functions when
# EXPECTED lists that prefix too.
set(ifmeter_functions
  Ifmeter_Initialize Ifmeter_Finalize Ifmeter_Num Ifmeter_SetIndex Ifmeter_Update
  Ifmeter_GetName Ifmeter_GetAddress Ifmeter_GetSpeed Ifmeter_GetSpeed64 Ifmeter_GetWifiBitrate
  Ifmeter_GetMTU   Ifmeter_GetInOctets Ifmeter_GetOutOctets Ifmeter_GetInOctets64 Ifmeter_GetOutOctets64 Ifmeter_IsFresh)
set(fake_functions
  IfmeterFake_Reset IfmeterFake_AddInterface IfmeterFake_SetSpeed64 IfmeterFake_SetWifiBitrate
  IfmeterFake_SetCounters
  IfmeterFake_RemoveInterface IfmeterFake_FailUpdates IfmeterFake_CallCount IfmeterFake_CallLog IfmeterFake_ClearCalls)

set(expected ${ifmeter_functions})
if("IfmeterFake_" IN_LIST EXPECTED)
  list(APPEND expected ${fake_functions})
endif()

execute_process(COMMAND nm -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE output RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${output}")
set(exported)
foreach(line ${lines})
  # "ADDRESS TYPE NAME"; version nodes (TYPE A) are not symbols of ours.
  if(line MATCHES "^[0-9a-fA-F]+ ([A-Za-z]) ([^ @]+)")
    if(NOT CMAKE_MATCH_1 STREQUAL "A")
      list(APPEND exported ${CMAKE_MATCH_2})
    endif()
  endif()
endforeach()
list(SORT exported)
list(SORT expected)
if(NOT exported STREQUAL expected)
  message(FATAL_ERROR "${LIBRARY} exports:\n  ${exported}\nexpected:\n  ${expected}")
endif()
message(STATUS "${LIBRARY}: exports as expected")
