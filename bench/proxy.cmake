# The delaying TCP proxy on loopback (DelayProxy.h): the Run benchmark's
# distance to the server, and on its own for trying a distance by hand.
# Run: dwindle_delay_proxy --rtt MS [--to PORT] [--port PORT] [--limit SECONDS]
find_package(Threads REQUIRED)
add_library(dwindle_delayproxy STATIC ${CMAKE_CURRENT_LIST_DIR}/DelayProxy.h ${CMAKE_CURRENT_LIST_DIR}/DelayProxy.cpp)
target_include_directories(dwindle_delayproxy PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(dwindle_delayproxy PUBLIC Threads::Threads)
add_executable(dwindle_delay_proxy ${CMAKE_CURRENT_LIST_DIR}/delay_proxy_main.cpp)
target_link_libraries(dwindle_delay_proxy PRIVATE dwindle_delayproxy)
