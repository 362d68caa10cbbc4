# The tests leave the temporary folder as they found it. The tests of a folder that calls
# zb_tmp_folder_checked() run with TMPDIR set to a folder of the build that the fixture empties
# before them and finds empty again after them (a temporary file left by a test, or by a process
# it started, fails the check). Run with -P, this file is the fixture's step itself.
if(CMAKE_SCRIPT_MODE_FILE)
  if(STEP STREQUAL "before")
    file(REMOVE_RECURSE "${FOLDER}")
    file(MAKE_DIRECTORY "${FOLDER}")
  else()
    file(GLOB left LIST_DIRECTORIES true RELATIVE "${FOLDER}" "${FOLDER}/*")
    if(left)
      message(FATAL_ERROR "The tests left these in their temporary folder ${FOLDER}: ${left}")
    endif()
  endif()
  return()
endif()

add_test(NAME tmp_folder_before
         COMMAND ${CMAKE_COMMAND} -DSTEP=before -DFOLDER=${CMAKE_BINARY_DIR}/zbtmp -P ${CMAKE_CURRENT_LIST_FILE})
add_test(NAME tmp_folder_after
         COMMAND ${CMAKE_COMMAND} -DSTEP=after -DFOLDER=${CMAKE_BINARY_DIR}/zbtmp -P ${CMAKE_CURRENT_LIST_FILE})
set_tests_properties(tmp_folder_before PROPERTIES FIXTURES_SETUP zb_tmp_folder)
set_tests_properties(tmp_folder_after PROPERTIES FIXTURES_CLEANUP zb_tmp_folder)

# Puts every test of the calling folder (made so far) under the check.
function(zb_tmp_folder_checked)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(t ${tests})
    if(t MATCHES "^tmp_folder_")
      continue()
    endif()
    set_property(TEST ${t} APPEND PROPERTY ENVIRONMENT "TMPDIR=${CMAKE_BINARY_DIR}/zbtmp")
    set_property(TEST ${t} APPEND PROPERTY FIXTURES_REQUIRED zb_tmp_folder)
  endforeach()
endfunction()
