# The pure C host example, compiled strictly as C11 and run.
add_executable(c_host ${PROJECT_SOURCE_DIR}/examples/host.c)
set_target_properties(c_host PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_compile_options(c_host PRIVATE -Wall -Wextra -pedantic -Werror)
target_link_libraries(c_host PRIVATE tcspace)
add_test(NAME c_host COMMAND c_host ${CMAKE_CURRENT_BINARY_DIR}/c_host.edl)
