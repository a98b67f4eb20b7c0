# Pictures per second of the image object's re-encoding (load, decode, encode,
# save) beside the same work done by libjpeg alone. Run: build/bench/jpeg_bench
add_executable(jpeg_bench ${CMAKE_CURRENT_LIST_DIR}/jpeg_bench.cpp)
target_link_libraries(jpeg_bench PRIVATE dwindle_picture dwindle_jpeg_fixtures JPEG::JPEG)
