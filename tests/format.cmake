# The sources keep the project's clang-format style (checked when the
# formatter is installed and the tree is a git checkout).
find_program(TCS_CLANG_FORMAT NAMES clang-format clang-format-14)
if(TCS_CLANG_FORMAT)
  add_test(NAME format
    COMMAND sh -c "if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then git ls-files '*.cpp' '*.h' '*.c' '*.cc' | xargs '${TCS_CLANG_FORMAT}' --dry-run -Werror; else echo 'not a git checkout: skipped'; fi"
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
endif()
