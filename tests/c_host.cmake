# The pure C host example, compiled strictly as C11 and run.
add_executable(c_host ${PROJECT_SOURCE_DIR}/examples/host.c)
set_target_properties(c_host PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_compile_options(c_host PRIVATE -Wall -Wextra -pedantic -Werror)
target_link_libraries(c_host PRIVATE tcspace)
add_test(NAME c_host COMMAND c_host ${CMAKE_CURRENT_BINARY_DIR}/c_host.edl)

# The editing layer's C interface, used from C.
add_executable(edit_c_test ${CMAKE_CURRENT_SOURCE_DIR}/edit_c_test.c)
set_target_properties(edit_c_test PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_compile_options(edit_c_test PRIVATE -Wall -Wextra -pedantic -Werror)
target_link_libraries(edit_c_test PRIVATE tcspace)
add_test(NAME edit_c_test COMMAND edit_c_test)
