# Kit tests: the drawing kit, the sounds, the curtains and the pitch dialog
# called in-process on a recording backend, and the opening animation of the
# start-up step by step.
add_executable(kit_tests ${CMAKE_CURRENT_LIST_DIR}/kit_test.cpp)
target_include_directories(kit_tests PRIVATE ${CMAKE_SOURCE_DIR} ${TALO_GEN})
target_link_libraries(kit_tests PRIVATE talo_program talo_backends GTest::gtest_main)
gtest_discover_tests(kit_tests DISCOVERY_TIMEOUT 60)
