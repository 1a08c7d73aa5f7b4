# A window run recorded with --record and replayed headless.
if(TARGET talo_backends)
  add_executable(record_replay_test ${CMAKE_CURRENT_LIST_DIR}/record_replay_test.cpp)
  target_link_libraries(record_replay_test PRIVATE talo_scenario talo_program talo_backends GTest::gtest_main)
  gtest_discover_tests(record_replay_test PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy")
endif()
