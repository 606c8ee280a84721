# What host authors build against: caproiftcp.pc for pkg-config and a CMake
# package config for find_package(caproiftcp). Both give the header's
# include directory and the directory of the plug-in, which hosts load
# with dlopen and never link. They go into LIBDIR, since the plug-in's
# directory (CAPROIFTCP_INSTALL_PLUGINDIR) is the ABI's own.
include(CMakePackageConfigHelpers)

set(CAPROIFTCP_CMAKE_PACKAGE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/caproiftcp")

# pkg-config: written when installing, for the prefix of that install
# (--prefix may differ from the configured one), so that its paths are
# plain ones. Relative directories lie below ${prefix}.
configure_file(${CMAKE_CURRENT_LIST_DIR}/write_pkg_config.cmake.in
  ${PROJECT_BINARY_DIR}/write_pkg_config.cmake @ONLY)
install(SCRIPT ${PROJECT_BINARY_DIR}/write_pkg_config.cmake COMPONENT development)
install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/caproiftcp.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

# CMake: caproiftcp::header (the header's include directory, and dlopen's
# library), caproiftcp::plugin (the plug-in as an imported module, for
# $<TARGET_FILE:caproiftcp::plugin>), and caproiftcp_PLUGIN_DIR. The files
# find everything relative to their own place, so they move with the install.
install(EXPORT caproiftcpTargets NAMESPACE caproiftcp::
  DESTINATION ${CAPROIFTCP_CMAKE_PACKAGE_DIR} COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/caproiftcpConfig.cmake.in
  ${PROJECT_BINARY_DIR}/caproiftcpConfig.cmake
  INSTALL_DESTINATION ${CAPROIFTCP_CMAKE_PACKAGE_DIR}
  PATH_VARS CAPROIFTCP_INSTALL_PLUGINDIR)
# Not ARCH_INDEPENDENT: a 64-bit project must not take the 32-bit package.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/caproiftcpConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/caproiftcpConfig.cmake
  ${PROJECT_BINARY_DIR}/caproiftcpConfigVersion.cmake
  DESTINATION ${CAPROIFTCP_CMAKE_PACKAGE_DIR} COMPONENT development)
