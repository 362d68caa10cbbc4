# Tests leave the temporary folder as they found it. Every test runs with TMPDIR set to a folder
# of its own (T and its number) in a folder of the build's in the system's temporary folder (short
# DOS names: the tests' own folders below it must stay within the DOS path lengths), which a fixture makes empty before the tests and finds empty again after
# them: a temporary file left by a test, or by a process it started, fails the check, which names
# the test. Run with -P, this file is the fixture's step itself.
if(CMAKE_SCRIPT_MODE_FILE)
  if(STEP STREQUAL "before")
    file(REMOVE_RECURSE "${FOLDER}")
    list(LENGTH TESTS count)
    foreach(n RANGE 1 ${count})
      file(MAKE_DIRECTORY "${FOLDER}/T${n}")
    endforeach()
  else()
    set(left_by)
    set(n 0)
    foreach(test ${TESTS})
      math(EXPR n "${n} + 1")
      file(GLOB left LIST_DIRECTORIES true RELATIVE "${FOLDER}/T${n}" "${FOLDER}/T${n}/*")
      if(left)
        list(APPEND left_by "${test} (T${n}): ${left}")
      endif()
    endforeach()
    if(left_by)
      list(JOIN left_by "\n  " text)
      message(FATAL_ERROR "Tests left these in their temporary folders under ${FOLDER}:\n  ${text}")
    endif()
    file(REMOVE_RECURSE "${FOLDER}")
  endif()
  return()
endif()

# Every test made from here on gets its folder and the fixture (add_test is wrapped, so that the
# tests of every folder are covered however they are made). ENVIRONMENT_MODIFICATION, since a test's
# own ENVIRONMENT property is often set after add_test.
string(MD5 zb_build_hash "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${zb_build_hash}" 0 6 zb_build_hash)
set(ZB_TMP_FOLDER /tmp/zb${zb_build_hash})
function(add_test)
  _add_test(${ARGV})
  if(NOT ARGV0 STREQUAL "NAME" OR ARGV1 MATCHES "^tmp_folder_")
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY ZB_TMP_FOLDER_TESTS ${ARGV1})
  get_property(tests GLOBAL PROPERTY ZB_TMP_FOLDER_TESTS)
  list(LENGTH tests n)
  set_property(TEST ${ARGV1} APPEND PROPERTY ENVIRONMENT_MODIFICATION "TMPDIR=set:${ZB_TMP_FOLDER}/T${n}")
  set_property(TEST ${ARGV1} APPEND PROPERTY FIXTURES_REQUIRED zb_tmp_folder)
endfunction()

# The fixture's steps; called once, after every test is made.
function(zb_tmp_folder_fixture)
  get_property(tests GLOBAL PROPERTY ZB_TMP_FOLDER_TESTS)
  foreach(step before after)
    _add_test(NAME tmp_folder_${step}
              COMMAND ${CMAKE_COMMAND} -DSTEP=${step} -DFOLDER=${ZB_TMP_FOLDER} "-DTESTS=${tests}" -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE})
  endforeach()
  set_tests_properties(tmp_folder_before PROPERTIES FIXTURES_SETUP zb_tmp_folder)
  set_tests_properties(tmp_folder_after PROPERTIES FIXTURES_CLEANUP zb_tmp_folder)
endfunction()
