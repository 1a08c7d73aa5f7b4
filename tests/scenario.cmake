# Scenario tests: the whole program driven headless (key script in, trace out).
add_library(talo_scenario STATIC ${CMAKE_CURRENT_LIST_DIR}/scenario.cpp)
target_include_directories(talo_scenario PUBLIC ${CMAKE_SOURCE_DIR} ${TALO_GEN})
target_link_libraries(talo_scenario PUBLIC GTest::gtest talo_formats)
target_compile_definitions(talo_scenario PUBLIC
  TALO_EXE_PATH="${TALO_OUT}/TALO.EXE"
  VELOR_TXT_PATH="${TALO_OUT}/VELOR.TXT"
  TALO_FIXTURES_DIR="${CMAKE_CURRENT_LIST_DIR}/fixtures")
add_dependencies(talo_scenario talo_exe talo_texts)
# Scenario tests also run the tools of the output folder.
if(TARGET talo-register)
  add_dependencies(talo_scenario talo-register)
endif()

file(GLOB scenario_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/scenario_*_test.cpp)
add_executable(scenario_tests ${scenario_tests})
# The program's routines are linked in too, for the tests that call them
# in-process on a recording backend (the screen at every wait).
target_link_libraries(scenario_tests PRIVATE talo_scenario talo_program GTest::gtest_main)
gtest_discover_tests(scenario_tests DISCOVERY_TIMEOUT 60)
