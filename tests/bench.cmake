# With the benchmarks built, run the benchmark program once in its smoke
# mode (every row once at its smallest size), so that it keeps working; this
# times nothing.
if(TCS_BUILD_BENCH)
  add_test(NAME bench_smoke
    COMMAND $<TARGET_FILE:tcs_bench> --smoke ${CMAKE_CURRENT_BINARY_DIR}/bench_smoke.jsonl)
endif()
