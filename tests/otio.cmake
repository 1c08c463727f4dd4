# The .otio tests read their golden files from tests/data/otio.
foreach(otio_test otio_mapping_test otio_roundtrip_test otio_read_test otio_interchange_test)
  if(TARGET ${otio_test})
    target_compile_definitions(${otio_test} PRIVATE
      TCS_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
      TCS_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  endif()
endforeach()
# The allocation tests of the .otio calls replace the global operator new.
if(TARGET otio_alloc_failure_test)
  target_sources(otio_alloc_failure_test PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/support/alloc_failure.cc)
endif()
