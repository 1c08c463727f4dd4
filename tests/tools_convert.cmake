# End-to-end tests of tcs convert and the reader's notes (tools/).
if(TCS_BUILD_TOOLS AND EXISTS ${PROJECT_SOURCE_DIR}/tools/CMakeLists.txt)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  foreach(group ConvertTest NotesTest NothingLostTest)
    add_test(NAME tools_convert_${group}
      COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/tools_convert_test.py
              $<TARGET_FILE:tcs> ${CMAKE_CURRENT_SOURCE_DIR}/data/edl ${group})
  endforeach()
endif()
