# The EDL tests read their expected files from tests/data.
foreach(edl_test edl_writer_test edl_reader_test edl_dialects_test edl_writer_forms_test)
  if(TARGET ${edl_test})
    target_compile_definitions(${edl_test} PRIVATE
      TCS_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  endif()
endforeach()
