# The public headers in C. Each one compiles alone as C99 (a test per header, so that a failure
# names it), and the C view of the shared records joins the test binary, which compares it with
# the C++ layout.
set(zb_public_c_source ${CMAKE_CURRENT_SOURCE_DIR}/tests/public_headers_c.c)
target_sources(zmutl01_tests PRIVATE ${zb_public_c_source})
set_source_files_properties(${zb_public_c_source} PROPERTIES
  COMPILE_OPTIONS "-std=c99;-pedantic-errors" SKIP_UNITY_BUILD_INCLUSION ON)

file(GLOB zb_public_headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/include/*.h
     ${CMAKE_SOURCE_DIR}/zblink/include/*.h)
foreach(header ${zb_public_headers})
  get_filename_component(header_name ${header} NAME_WE)
  add_test(NAME header_in_c_${header_name}
           COMMAND ${CMAKE_C_COMPILER} -std=c99 -pedantic-errors -Wall -Wextra -Werror -fsyntax-only
                   -I${CMAKE_SOURCE_DIR} -I${CMAKE_SOURCE_DIR}/zblink/include "-DZB_HEADER=\"${header}\""
                   ${CMAKE_CURRENT_SOURCE_DIR}/tests/header_alone.c)
endforeach()
