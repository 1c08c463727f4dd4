# The dynamic symbol table of the shared library matches the committed list
# and exports no platform or standard-library names (ELF platforms).
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  find_program(TCS_CXXFILT NAMES c++filt llvm-cxxfilt)
  if(CMAKE_NM AND TCS_CXXFILT)
    add_test(NAME symbols
      COMMAND ${CMAKE_CURRENT_LIST_DIR}/symbols/check.sh ${CMAKE_NM} ${TCS_CXXFILT}
              $<TARGET_FILE:tcspace> ${CMAKE_CURRENT_LIST_DIR}/symbols/expected.txt
              ${PROJECT_SOURCE_DIR}/include)
  else()
    message(STATUS "symbols test left out: nm or c++filt not found")
  endif()
endif()
