# With the benchmarks built, run the benchmark program once in its smoke
# mode (every row once at its smallest size), so that it keeps working; this
# times nothing.
if(TCS_BUILD_BENCH)
  add_test(NAME bench_smoke
    COMMAND $<TARGET_FILE:tcs_bench> --smoke ${CMAKE_CURRENT_BINARY_DIR}/bench_smoke.jsonl)
endif()
# The playout benchmark's smoke mode: every scenario for a few hundred ms at
# 10^3 clips per channel, each lookup checked against the worker's calls. It
# fails on any mismatch, and in the sanitizer builds on any race or invalid
# access between the lookups and the worker.
if(TCS_BUILD_BENCH OR TCS_SANITIZE)
  add_test(NAME playout_smoke
    COMMAND $<TARGET_FILE:tcs_playout_bench> --smoke
            ${CMAKE_CURRENT_BINARY_DIR}/playout_smoke.jsonl)
endif()
