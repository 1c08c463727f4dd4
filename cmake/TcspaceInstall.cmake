# Install rules and packages: the shared library with its SONAME links, the
# public header, the tcs tool when it is built, a CMake package
# (find_package(tcspace) -> tcspace::tcspace) and a pkg-config file.
# Included at the end of the root CMakeLists.txt, after every target exists.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TCS_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/tcspace)

# The target's install interface already names <prefix>/include.
set(TCS_EXTRA_INCLUDES)
if(NOT CMAKE_INSTALL_INCLUDEDIR STREQUAL "include")
  set(TCS_EXTRA_INCLUDES INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endif()
install(TARGETS tcspace EXPORT tcspaceTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    COMPONENT runtime NAMELINK_COMPONENT development
  ${TCS_EXTRA_INCLUDES})

install(FILES ${PROJECT_SOURCE_DIR}/include/tcspace.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/tcspace
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development
  FILES_MATCHING PATTERN "*.h")

if(TARGET tcs)
  # The installed tool finds the library beside it in the prefix, wherever
  # the prefix is: its run path is relative to the tool's own folder.
  if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(TCS_TOOL_RPATH "${CMAKE_INSTALL_LIBDIR}")
  else()
    file(RELATIVE_PATH TCS_BIN_TO_LIB /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CMAKE_INSTALL_LIBDIR})
    set(TCS_TOOL_RPATH "$ORIGIN/${TCS_BIN_TO_LIB}")
  endif()
  set_target_properties(tcs PROPERTIES INSTALL_RPATH "${TCS_TOOL_RPATH}")
  install(TARGETS tcs RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
  install(FILES ${PROJECT_BINARY_DIR}/tools/tcs.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT runtime)
  install(FILES ${PROJECT_BINARY_DIR}/tools/tcs.bash-completion
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions RENAME tcs
          COMPONENT runtime)
endif()

# CMake package. The generated files locate everything relative to their
# own directory, so an installed tree may be moved as a whole.
install(EXPORT tcspaceTargets
  NAMESPACE tcspace::
  FILE tcspaceTargets.cmake
  DESTINATION ${TCS_CMAKE_PACKAGE_DIR}
  COMPONENT development)
configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/tcspaceConfig.cmake.in
  ${PROJECT_BINARY_DIR}/tcspaceConfig.cmake
  INSTALL_DESTINATION ${TCS_CMAKE_PACKAGE_DIR})
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/tcspaceConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/tcspaceConfig.cmake
  ${PROJECT_BINARY_DIR}/tcspaceConfigVersion.cmake
  DESTINATION ${TCS_CMAKE_PACKAGE_DIR}
  COMPONENT development)

# pkg-config file. Its prefix is found from the file's own place
# (${pcfiledir}) so that `cmake --install --prefix` elsewhere stays right;
# absolute install directories are written as they are.
set(TCS_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(TCS_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(TCS_PC_LIBDIR "${CMAKE_INSTALL_FULL_LIBDIR}")
  set(TCS_PC_INCLUDEDIR "${CMAKE_INSTALL_FULL_INCLUDEDIR}")
else()
  file(RELATIVE_PATH TCS_PC_UP /prefix/${TCS_PC_DIR} /prefix)
  string(REGEX REPLACE "/$" "" TCS_PC_UP "${TCS_PC_UP}")
  set(TCS_PC_PREFIX "\${pcfiledir}/${TCS_PC_UP}")
  set(TCS_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
  set(TCS_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/tcspace.pc.in ${PROJECT_BINARY_DIR}/tcspace.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tcspace.pc DESTINATION ${TCS_PC_DIR} COMPONENT development)

include(${CMAKE_CURRENT_LIST_DIR}/TcspaceDocs.cmake)
