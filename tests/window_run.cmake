# Whole runs of the program in a window on SDL's dummy video driver: a run
# recorded with --record and replayed headless, and a start-up notice that
# stays on the screen until a key.
if(TARGET talo_backends)
  add_executable(window_run_test ${CMAKE_CURRENT_LIST_DIR}/window_run_test.cpp)
  target_link_libraries(window_run_test PRIVATE talo_scenario talo_program talo_backends GTest::gtest_main)
  gtest_discover_tests(window_run_test PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy")
endif()
