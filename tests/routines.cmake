# docs/routines.md against the program's sources (tests/routines_test.cpp):
# the sources and the document are read when the test runs.
add_executable(routines_test ${CMAKE_CURRENT_LIST_DIR}/routines_test.cpp)
target_link_libraries(routines_test PRIVATE GTest::gtest_main)
string(REPLACE ";" " " routines_program_dirs "${TALO_PROGRAM_DIRS}")
target_compile_definitions(routines_test PRIVATE TALO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                           TALO_PROGRAM_DIRS="${routines_program_dirs}")
gtest_discover_tests(routines_test)
