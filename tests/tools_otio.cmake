# End-to-end tests of the tcs tool on .otio files (tools/).
if(TCS_BUILD_TOOLS AND EXISTS ${PROJECT_SOURCE_DIR}/tools/CMakeLists.txt)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  foreach(group ConvertTest ReadingTest WritingTest RefusalTest)
    add_test(NAME tools_otio_${group}
      COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/tools_otio_test.py
              $<TARGET_FILE:tcs> ${PROJECT_SOURCE_DIR} ${group})
  endforeach()
endif()
