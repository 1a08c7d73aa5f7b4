# Platform tests: the console, keyboard queue, clock and speaker, files,
# command interpreter, key scripts, trace lines and pictures, called
# directly on a headless backend; and the runner's options in-process.
add_executable(platform_tests ${CMAKE_CURRENT_LIST_DIR}/platform_test.cpp)
target_link_libraries(platform_tests PRIVATE talo_backends talo_version GTest::gtest_main)
target_compile_definitions(platform_tests PRIVATE TALO_SHOT_PATH="$<TARGET_FILE:talo-shot>")
add_dependencies(platform_tests talo-shot)
gtest_discover_tests(platform_tests DISCOVERY_TIMEOUT 60)
