# Tests of the design-time side, and of the controls' paths for database sources: the controls'
# objects and the C API in one program, as in the shared library, so the builder link finds the
# manager's connection of an hdbc and a lock's re-read the manager's cursor of an hstmt. The query
# builder is loaded by name: the real one, or the manager's stand-in under the prefix "ZX".
zb_test_binary(zblink_design_tests ${CMAKE_CURRENT_LIST_DIR} zblink_controls platform)
if(TARGET zblink_design_tests)
  file(GLOB with_api_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../../tests/with_api/*_test.cpp)
  target_sources(zblink_design_tests PRIVATE ${zblink_sources} ${with_api_tests})
  target_compile_definitions(zblink_design_tests PRIVATE ZBLINK_NO_MIXED_CASE)
  target_link_libraries(zblink_design_tests PRIVATE zblink_headers zblink_client_utils zbutl zmutl01)
  add_dependencies(zblink_design_tests zbdbf01 zbqry01)
  foreach(stand_in zbtst01 zxqry01)
    if(TARGET ${stand_in})
      add_dependencies(zblink_design_tests ${stand_in})
    endif()
  endforeach()
endif()
