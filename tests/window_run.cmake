# Whole runs of the program in a window on SDL's dummy video driver: a run
# recorded with --record and replayed headless, and a start-up notice that
# stays on the screen until a key; a first stage of the quiz answered by
# clicks and by taps.
if(TARGET talo_backends)
  add_executable(window_run_test ${CMAKE_CURRENT_LIST_DIR}/window_run_test.cpp)
  target_link_libraries(window_run_test PRIVATE talo_scenario talo_program talo_backends GTest::gtest_main)
  gtest_discover_tests(window_run_test PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy")
  # A first stage of the quiz by the mouse and by touch.
  add_executable(window_click_test ${CMAKE_CURRENT_LIST_DIR}/window_click_test.cpp)
  target_link_libraries(window_click_test PRIVATE talo_scenario talo_program talo_backends GTest::gtest_main)
  gtest_discover_tests(window_click_test PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy")
endif()
