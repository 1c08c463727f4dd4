# The code of docs/guide.md, taken block by block, is one program: build it
# and run it, so the guide cannot drift from the library.
set(TCS_GUIDE_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/guide_program.cpp)
add_custom_command(
  OUTPUT ${TCS_GUIDE_SOURCE}
  COMMAND awk "/^```cpp/{code=1; next} /^```/{code=0} code" ${PROJECT_SOURCE_DIR}/docs/guide.md
          > ${TCS_GUIDE_SOURCE}
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/guide.md
  COMMENT "Extracting the code of docs/guide.md"
  VERBATIM)
add_executable(guide_program ${TCS_GUIDE_SOURCE})
target_compile_options(guide_program PRIVATE -Wall -Wextra -Werror)
target_link_libraries(guide_program PRIVATE tcspace)
add_test(NAME guide_program
  COMMAND sh -c "rm -rf guide_run && mkdir guide_run && exec $<TARGET_FILE:guide_program> guide_run"
  WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
