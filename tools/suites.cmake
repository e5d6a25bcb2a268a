# CTest tests of a GoogleTest binary, one per test suite: the suite's tests
# run in one process (--gtest_filter=Suite.*). Under the sanitizers a
# process's start and exit cost about half a second of CPU, which thousands
# of one-test processes paid again and again. The CTest name says the suite
# (<prefix>Suite), the test's own output the failing test.
#
#   ht_test_suites(<target> PREFIX <prefix>)
#
# The suites are listed when CTest runs, not at configure time (so the
# binary need not exist before the build): a file CTest includes lists them
# again whenever the binary is newer than the last list. A binary that cannot
# list its tests gives one failing test, <prefix>listing, that shows why.
# The target's CROSSCOMPILING_EMULATOR (a display runner) starts both the
# listing and the suites.
#
# Included with HT_SUITES_LIST set, this file is that listing step.

# A suite's time limit: a hang is reported well within CI's limit, a long
# suite on a loaded machine is not cut short.
set(HT_SUITE_TIMEOUT_BASE 300)
set(HT_SUITE_TIMEOUT_PER_TEST 30)
set(HT_SUITE_TIMEOUT_MAX 1200)
# ThreadSanitizer runs the code five to fifteen times slower (memory-heavy
# suites most): its limits are four times as long, so that only a hang
# passes them.
if(HT_TSAN)
  set(HT_SUITE_TIMEOUT_SCALE 4)
elseif(NOT HT_SUITE_TIMEOUT_SCALE)
  set(HT_SUITE_TIMEOUT_SCALE 1)
endif()

if(NOT HT_SUITES_LIST)
  set(_ht_suites_script ${CMAKE_CURRENT_LIST_FILE})

  function(ht_test_suites target)
    cmake_parse_arguments(S "" "PREFIX" "" ${ARGN})
    set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
    set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
    set(emulator "$<TARGET_PROPERTY:${target},CROSSCOMPILING_EMULATOR>")
    file(GENERATE OUTPUT ${include_file} CONTENT
"set(exe \"$<TARGET_FILE:${target}>\")
set(list_file \"${list_file}\")
if(NOT EXISTS \"\${list_file}\" OR \"\${exe}\" IS_NEWER_THAN \"\${list_file}\"
   OR \"\${CMAKE_CURRENT_LIST_FILE}\" IS_NEWER_THAN \"\${list_file}\"
   OR \"${_ht_suites_script}\" IS_NEWER_THAN \"\${list_file}\")
  set(HT_SUITES_LIST ON)
  set(emulator \"${emulator}\")
  set(prefix \"${S_PREFIX}\")
  set(workdir \"${CMAKE_CURRENT_BINARY_DIR}\")
  set(HT_SUITE_TIMEOUT_SCALE ${HT_SUITE_TIMEOUT_SCALE})
  include(\"${_ht_suites_script}\")
endif()
include(\"\${list_file}\")
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
  endfunction()
  return()
endif()

# The listing step: exe, emulator, prefix, workdir and list_file are set by
# the include file above.
execute_process(COMMAND ${emulator} "${exe}" --gtest_list_tests
  WORKING_DIRECTORY "${workdir}" TIMEOUT 60
  OUTPUT_VARIABLE listing ERROR_VARIABLE listing_err RESULT_VARIABLE rc)
set(command)
foreach(arg IN LISTS emulator ITEMS "${exe}")
  string(APPEND command " [==[${arg}]==]")
endforeach()
if(NOT rc EQUAL 0)
  # The test repeats the listing, so its output shows what went wrong.
  file(WRITE "${list_file}"
"add_test([==[${prefix}listing]==]${command} --gtest_list_tests)
set_tests_properties([==[${prefix}listing]==] PROPERTIES WORKING_DIRECTORY [==[${workdir}]==] TIMEOUT 60)
")
  return()
endif()

# The listing: "Suite." (a typed suite adds "  # TypeParam = ...") on a line
# of its own, then its tests indented by two spaces.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
set(suite)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
    set(suite "${CMAKE_MATCH_1}")
    # Disabled suites run nothing unless asked to.
    if(suite MATCHES "^DISABLED_|/DISABLED_")
      set(suite)
    else()
      list(APPEND suites "${suite}")
      set(count_${suite} 0)
    endif()
  elseif(suite AND line MATCHES "^  ([^ ]+)")
    if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
      math(EXPR count_${suite} "${count_${suite}} + 1")
    endif()
  endif()
endforeach()

set(out "")
foreach(suite IN LISTS suites)
  if(count_${suite} EQUAL 0)
    continue()
  endif()
  math(EXPR timeout "${HT_SUITE_TIMEOUT_BASE} + ${HT_SUITE_TIMEOUT_PER_TEST} * ${count_${suite}}")
  if(timeout GREATER HT_SUITE_TIMEOUT_MAX)
    set(timeout ${HT_SUITE_TIMEOUT_MAX})
  endif()
  math(EXPR timeout "${timeout} * ${HT_SUITE_TIMEOUT_SCALE}")
  string(APPEND out
"add_test([==[${prefix}${suite}]==]${command} [==[--gtest_filter=${suite}.*]==])
set_tests_properties([==[${prefix}${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${workdir}]==] TIMEOUT ${timeout})
")
endforeach()
file(WRITE "${list_file}" "${out}")
