# The allocation tests replace the global operator new: their support file is
# linked into their own program only.
if(TARGET alloc_failure_test)
  target_sources(alloc_failure_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/support/alloc_failure.cc)
endif()
