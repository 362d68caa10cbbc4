# Test libraries of the connection manager and the test binary that reaches them through the real
# libzmutl01.so (the white-box binary links ZMUTL01's objects and cannot load drivers by name).

# A scriptable test driver, lib<name>01.so in the folder of ZMUTL01; extra definitions leave out
# entries.
function(zb_cmg_test_driver name section)
  add_library(${name}01 SHARED ${CMAKE_CURRENT_SOURCE_DIR}/tests/testdrv/test_driver.cpp)
  target_compile_definitions(${name}01 PRIVATE TESTDRV_SECTION="${section}" ${ARGN})
  target_link_libraries(${name}01 PRIVATE platform)
  set_target_properties(${name}01 PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
  zb_shared_library(${name}01)
endfunction()

zb_cmg_test_driver(zbtst ZBTST)
# Statements run when they are made: no DBPREPARE, but DBEXECIMMEDIATE.
zb_cmg_test_driver(zbtnp ZBTNP TESTDRV_NO_PREPARE TESTDRV_EXECIMMEDIATE)
# No catalog entries (DBCOLUMNS, DBGETTYPEINFO, DBTABLES, DBDATABASES).
zb_cmg_test_driver(zbtnc ZBTNC TESTDRV_NO_CATALOG)
# No DBGETCAPABILITY: refused before any call.
zb_cmg_test_driver(zbtng ZBTNG TESTDRV_NO_GETCAPABILITY)

# The stand-in query builder, under the prefix "ZX" (its base name is ZXQRY).
add_library(zxqry01 SHARED ${CMAKE_CURRENT_SOURCE_DIR}/tests/testdrv/test_builder.cpp)
target_link_libraries(zxqry01 PRIVATE zmutl01 platform)
set_target_properties(zxqry01 PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
zb_shared_library(zxqry01)

# Tests through the shared library.
file(GLOB cmg_load_test_sources CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/testdrv/*_test.cpp)
if(cmg_load_test_sources)
  add_executable(cmg_load_tests ${cmg_load_test_sources})
  zb_test_flags(cmg_load_tests)
  target_link_libraries(cmg_load_tests PRIVATE zmutl01 platform GTest::gtest GTest::gtest_main)
  add_dependencies(cmg_load_tests zbtst01 zbtnp01 zbtnc01 zbtng01 zxqry01)
  add_test(NAME cmg_load_tests COMMAND cmg_load_tests)
  set_tests_properties(cmg_load_tests PROPERTIES ENVIRONMENT "ZB_LIB_DIR=${CMAKE_BINARY_DIR}/lib")
endif()
