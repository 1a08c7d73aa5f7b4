# Reliability tests: the whole program under disk faults (in-process, the
# file layer's system calls made to fail), killed at any moment (the real
# TALO.EXE as a subprocess), fed hostile bytes in its files, and the lint
# run (clang-tidy and cppcheck, skipped when they are not installed).
file(GLOB reliability_tests CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/fault_*_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kill_*_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hostile_*_test.cpp)
if(reliability_tests)
  add_executable(reliability_tests ${reliability_tests})
  # talo_backends brings the terminal's cell mapping when it is built.
  target_link_libraries(reliability_tests PRIVATE talo_scenario talo_program talo_backends GTest::gtest_main)
  # Alone: the kill and terminal tests run the program in real time.
  gtest_discover_tests(reliability_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS reliability RUN_SERIAL TRUE)
endif()

add_test(NAME lint COMMAND ${CMAKE_SOURCE_DIR}/tools/lint.sh ${CMAKE_BINARY_DIR})
# lint.sh exits 77 when neither tool is installed.
set_tests_properties(lint PROPERTIES SKIP_RETURN_CODE 77 LABELS lint TIMEOUT 900)
