# The Python module's tests (tests/python/, pytest), one ctest per file.
if(TCS_BUILD_PYTHON AND TCS_BUILD_TOOLS AND EXISTS ${PROJECT_SOURCE_DIR}/python/CMakeLists.txt)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(TCS_PYTHON_TEST_ENV
    PYTHONPATH=${PROJECT_BINARY_DIR}/python
    TCS_BINARY=$<TARGET_FILE:tcs>
    PYTHONDONTWRITEBYTECODE=1)
  # A sanitized module needs its runtime loaded before the interpreter
  # (which is not sanitized) starts; leaks are the interpreter's own.
  if(TCS_SANITIZE)
    set(TCS_PYTHON_PRELOAD)
    foreach(runtime asan ubsan tsan)
      if(TCS_SANITIZE MATCHES "address" AND runtime STREQUAL "asan" OR
         TCS_SANITIZE MATCHES "undefined" AND runtime STREQUAL "ubsan" OR
         TCS_SANITIZE MATCHES "thread" AND runtime STREQUAL "tsan")
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=lib${runtime}.so
          OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
        list(APPEND TCS_PYTHON_PRELOAD ${path})
      endif()
    endforeach()
    list(JOIN TCS_PYTHON_PRELOAD " " TCS_PYTHON_PRELOAD)
    list(APPEND TCS_PYTHON_TEST_ENV "LD_PRELOAD=${TCS_PYTHON_PRELOAD}"
      "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:halt_on_error=1")
  endif()
  file(GLOB TCS_PYTHON_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/python/test_*.py)
  foreach(test_file ${TCS_PYTHON_TESTS})
    get_filename_component(name ${test_file} NAME_WE)
    add_test(NAME python_${name}
      COMMAND Python3::Interpreter -m pytest -q -p no:cacheprovider ${test_file}
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/python)
    set_tests_properties(python_${name} PROPERTIES ENVIRONMENT "${TCS_PYTHON_TEST_ENV}")
  endforeach()
endif()

# The installed module imports from its prefix. Sanitized builds are left
# out, as for the installed tool.
if(TCS_BUILD_PYTHON AND TCS_BUILD_TOOLS AND NOT TCS_SANITIZE)
  add_test(NAME python_installed
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/python_install.sh ${PROJECT_BINARY_DIR} ${CMAKE_COMMAND}
            ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/examples/programme.edl)
endif()
