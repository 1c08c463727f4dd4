# The `docs` target: HTML reference of the public header with doxygen, when
# doxygen is installed. Not part of the default build. Output goes to
# <build>/docs/html, warnings to the build's output.
find_package(Doxygen QUIET)
option(TCS_DOCS_WARN_AS_ERROR "Fail the docs target on any doxygen warning" ON)

if(DOXYGEN_FOUND)
  set(TCS_DOCS_OUTPUT_DIR ${PROJECT_BINARY_DIR}/docs)
  if(TCS_DOCS_WARN_AS_ERROR)
    # Lists every warning, then fails.
    set(TCS_DOCS_WARN_AS_ERROR FAIL_ON_WARNINGS)
  else()
    set(TCS_DOCS_WARN_AS_ERROR NO)
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${TCS_DOCS_OUTPUT_DIR}/Doxyfile @ONLY)
  file(GLOB TCS_PUBLIC_HEADERS CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/include/*.h ${PROJECT_SOURCE_DIR}/include/tcspace/*.h
    ${PROJECT_SOURCE_DIR}/docs/*.dox)
  add_custom_target(docs
    COMMAND ${DOXYGEN_EXECUTABLE} ${TCS_DOCS_OUTPUT_DIR}/Doxyfile
    WORKING_DIRECTORY ${TCS_DOCS_OUTPUT_DIR}
    DEPENDS ${TCS_PUBLIC_HEADERS}
    COMMENT "Generating the API reference in ${TCS_DOCS_OUTPUT_DIR}/html"
    VERBATIM)
endif()
