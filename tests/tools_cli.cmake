# End-to-end tests of tcs as a command-line tool: streams and special
# output paths, inputs, messages, help and --quiet (tools/).
if(TCS_BUILD_TOOLS AND EXISTS ${PROJECT_SOURCE_DIR}/tools/CMakeLists.txt)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  foreach(group QuietTest ProgressTest OutputTest InputTest MessageTest HelpTest ShowDetailTest)
    add_test(NAME tools_cli_${group}
      COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/tools_cli_test.py
              $<TARGET_FILE:tcs> ${CMAKE_CURRENT_SOURCE_DIR}/data/cli ${group})
    # A sanitized tool cannot run under a small address-space limit.
    if(TCS_SANITIZE)
      set_tests_properties(tools_cli_${group} PROPERTIES ENVIRONMENT TCS_TOOL_SANITIZED=1)
    endif()
  endforeach()
endif()
