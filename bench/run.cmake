# The Run benchmark: the whole program through its window against the job's
# floor, on databases of generated portraits. Run: dwindle_bench_run [N ...];
# at a distance, through the delaying proxy: dwindle_bench_run --rtt MS [N ...]
add_executable(dwindle_bench_run
  ${CMAKE_CURRENT_LIST_DIR}/RunBench.h ${CMAKE_CURRENT_LIST_DIR}/PeakMemory.h
  ${CMAKE_CURRENT_LIST_DIR}/run_bench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_distance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_floor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_window.cpp)
target_link_libraries(dwindle_bench_run PRIVATE dwindle_window dwindle_picture dwindle_db dwindle_testdb dwindle_seed dwindle_delayproxy)
