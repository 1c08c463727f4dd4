# With the benchmarks built, run the lower-bound benchmark once at its
# smallest size, so that it keeps working; this times nothing.
if(TCS_BUILD_BENCH)
  add_test(NAME bench_bound_smoke
    COMMAND $<TARGET_FILE:tcs_bench_bound> --benchmark_min_time=0
            "--benchmark_filter=/1000(/|$)|_20ch")
endif()
