# A tiny library beside the test program, for the sibling loader's test: "ZBSIB01.DLL" in the
# folder of the program that links the utility library.
add_library(zbsib01 SHARED ${CMAKE_CURRENT_SOURCE_DIR}/tests/utl_sibling_lib.cpp)
set_target_properties(zbsib01 PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
target_include_directories(zbsib01 PRIVATE ${CMAKE_SOURCE_DIR})
if(TARGET zmutl01_tests)
  add_dependencies(zmutl01_tests zbsib01)
endif()
