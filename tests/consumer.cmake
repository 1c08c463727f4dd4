# Builds hosts against an installed copy of the library (CMake package and
# pkg-config). Sanitized builds are left out: their library needs the
# sanitizer runtime, which a plain host does not load.
if(NOT TCS_SANITIZE)
  find_program(TCS_PKG_CONFIG NAMES pkg-config pkgconf REQUIRED)
  add_test(NAME consumer
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/consumer/run.sh ${PROJECT_BINARY_DIR}
            ${CMAKE_COMMAND} ${CMAKE_GENERATOR} ${CMAKE_C_COMPILER} ${CMAKE_CXX_COMPILER}
            ${TCS_PKG_CONFIG})
endif()
