# End-to-end tests of the tcs tool and the example host (tools/).
if(TCS_BUILD_TOOLS AND EXISTS ${PROJECT_SOURCE_DIR}/tools/CMakeLists.txt)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(TCS_TOOLS_TEST ${CMAKE_CURRENT_SOURCE_DIR}/tools_test.py)
  set(TCS_TOOLS_DATA ${CMAKE_CURRENT_SOURCE_DIR}/data/tools)
  foreach(group ShowTest AtTest RecordTest EditModelTest EditRefusalTest EditLayerToolTest EditCliTest RenderTest
                BadInputTest TolerantReadingTest InterchangeNotesTest UsageTest DemoTest WalkTest)
    add_test(NAME tools_${group}
      COMMAND Python3::Interpreter ${TCS_TOOLS_TEST} $<TARGET_FILE:tcs> ${TCS_TOOLS_DATA} ${group})
  endforeach()
  # The installed tool runs from its prefix. Sanitized builds are left out:
  # their tool needs the sanitizer runtime set up by the build tree.
  if(NOT TCS_SANITIZE)
    add_test(NAME tools_installed
      COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tools_install.sh ${PROJECT_BINARY_DIR} ${CMAKE_COMMAND}
              ${PROJECT_SOURCE_DIR}/examples/programme.edl)
  endif()
  add_test(NAME tools_example_host
    COMMAND $<TARGET_FILE:tcs_example_host> ${CMAKE_CURRENT_BINARY_DIR}/example_host.edl)
endif()
