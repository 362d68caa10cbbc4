# The SELECT executor's tests: a binary of their own over the driver's code.
zb_test_binary(zbdbf01_sel_tests ${CMAKE_CURRENT_SOURCE_DIR}/sql/tests zbdbf01_core zbutl zmutl01 platform)
if(TARGET zbdbf01_sel_tests)
  set_tests_properties(zbdbf01_sel_tests PROPERTIES TIMEOUT 900 COST 300)
endif()
