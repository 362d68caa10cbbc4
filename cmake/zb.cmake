# Helpers shared by every library's CMakeLists.

# The shared libraries call their own copies of everything (-Bsymbolic) and refuse undefined symbols.
function(zb_shared_library target)
  target_link_options(${target} PRIVATE -Wl,-Bsymbolic -Wl,--no-undefined)
endfunction()

# A deliverable of the system: besides the above, it exports only its upper-case names.
function(zb_deliverable target)
  zb_shared_library(${target})
  target_link_options(${target} PRIVATE -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/exports.map)
  set_target_properties(${target} PROPERTIES LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/exports.map)
endfunction()

# One GoogleTest binary per tests/ folder: every *_test.cpp in it.
function(zb_test_binary name dir)
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*_test.cpp ${dir}/test_*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  zb_test_flags(${name})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    ZB_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/../shared/fixtures"
    ZB_TESTDATA_DIR="${CMAKE_SOURCE_DIR}/testdata"
    ZB_LIB_DIR="${CMAKE_BINARY_DIR}/lib")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "ZB_LIB_DIR=${CMAKE_BINARY_DIR}/lib")
endfunction()

# A test executable's own code is checks, not hot paths: without optimisation and with line tables
# only it compiles several times faster, while the libraries it tests keep the build's flags.
function(zb_test_flags target)
  if(ZB_FAST_TESTS)
    target_compile_options(${target} PRIVATE -O0 -g1)
  endif()
endfunction()
