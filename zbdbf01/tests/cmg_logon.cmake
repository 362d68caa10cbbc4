# The connection manager reaching the real driver: a binary that links only libzmutl01.so (never
# the driver's code), so that every DB call goes through the manager's forwarders and the driver
# is loaded by name from the folder of ZMUTL01.
file(GLOB zbdbf01_cmg_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/cmg/*_test.cpp)
if(zbdbf01_cmg_test_sources)
  add_executable(zbdbf01_cmg_tests ${zbdbf01_cmg_test_sources})
  zb_test_flags(zbdbf01_cmg_tests)
  target_link_libraries(zbdbf01_cmg_tests PRIVATE zmutl01 platform GTest::gtest GTest::gtest_main)
  target_compile_definitions(zbdbf01_cmg_tests PRIVATE
    ZB_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/../shared/fixtures" ZB_LIB_DIR="${CMAKE_BINARY_DIR}/lib")
  add_dependencies(zbdbf01_cmg_tests zbdbf01)
  add_test(NAME zbdbf01_cmg_tests COMMAND zbdbf01_cmg_tests)
  set_tests_properties(zbdbf01_cmg_tests PROPERTIES ENVIRONMENT "ZB_LIB_DIR=${CMAKE_BINARY_DIR}/lib" COST 200)
endif()
