# What `cmake --install` puts in place, and the Debian package of the same tree (cpack -G DEB):
#   lib/zbx/        every shared library of the system in one folder, since ZMUTL01 loads the
#                   drivers from its own folder; each finds the others there ($ORIGIN)
#   bin/zbsql       the SQL shell
#   include/zbx/    zblink.h, zbqry01.h and zmutl01/include/*.h (they include each other by those
#                   paths)
#   lib/pkgconfig/zblink.pc, lib/cmake/ZBLink/ZBLinkConfig*.cmake
# The pkg-config file and the package config find the prefix from their own place, so the tree
# may be moved (or installed with --prefix) after configuring.
if(NOT TARGET zbsql OR NOT TARGET zblink OR NOT TARGET zbqry01)
  return()
endif()
include(CMakePackageConfigHelpers)

set(ZB_VERSION 1.0.0)
set(ZB_LIB_SUBDIR lib/zbx)
set(ZB_INCLUDE_SUBDIR include/zbx)

# Every library a program can load by name is installed, the query builder included.
set(zb_installed_libraries platform zmutl01 zbdbf01 zblink zbqry01)
set_target_properties(${zb_installed_libraries} PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS ${zb_installed_libraries} LIBRARY DESTINATION ${ZB_LIB_SUBDIR})
# The libraries under the "ZM" prefix are links beside the real ones (made after the build).
install(FILES ${CMAKE_BINARY_DIR}/lib/libzmdbf01.so ${CMAKE_BINARY_DIR}/lib/libzmqry01.so
        DESTINATION ${ZB_LIB_SUBDIR} OPTIONAL)

set_target_properties(zbsql PROPERTIES INSTALL_RPATH "$ORIGIN/../${ZB_LIB_SUBDIR}")
install(TARGETS zbsql RUNTIME DESTINATION bin)

install(FILES ${CMAKE_SOURCE_DIR}/zblink/include/zblink.h ${CMAKE_SOURCE_DIR}/zbqry01/include/zbqry01.h
        DESTINATION ${ZB_INCLUDE_SUBDIR})
file(GLOB zb_zmutl01_headers ${CMAKE_SOURCE_DIR}/zmutl01/include/*.h)
install(FILES ${zb_zmutl01_headers} DESTINATION ${ZB_INCLUDE_SUBDIR}/zmutl01/include)

configure_file(${CMAKE_CURRENT_LIST_DIR}/install/zblink.pc.in ${CMAKE_BINARY_DIR}/install/zblink.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install/zblink.pc DESTINATION lib/pkgconfig)

configure_file(${CMAKE_CURRENT_LIST_DIR}/install/ZBLinkConfig.cmake.in
               ${CMAKE_BINARY_DIR}/install/ZBLinkConfig.cmake @ONLY)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/install/ZBLinkConfigVersion.cmake
                                 VERSION ${ZB_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/install/ZBLinkConfig.cmake
              ${CMAKE_BINARY_DIR}/install/ZBLinkConfigVersion.cmake
        DESTINATION lib/cmake/ZBLink)

# The Debian package: the same tree under /usr.
set(CPACK_PACKAGE_NAME zblink)
set(CPACK_PACKAGE_VERSION ${ZB_VERSION})
set(CPACK_PACKAGE_VENDOR "ZBX")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "SQL on dBASE files: the C API library libzblink, the query builder, their headers and the zbsql shell")
set(CPACK_PACKAGE_CONTACT "ZBX maintainers <maintainers@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)
include(CPack)

# The install test: a C program built against an installed tree through pkg-config and through
# find_package, and run. (Sanitized libraries cannot serve a program built without the
# sanitizers, so that build has no such test.)
if(NOT ZB_SANITIZE AND NOT ZB_FUZZ)
  add_test(NAME install_tree
           COMMAND ${CMAKE_SOURCE_DIR}/tools/test-install.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
  set_tests_properties(install_tree PROPERTIES TIMEOUT 600)
endif()
