# The line editor called in-process on a headless backend: its key table and
# shaping as a table of key sequences typed into the name entry's field, and
# words typed through it against the text converter.
add_executable(editor_tests ${CMAKE_CURRENT_LIST_DIR}/editor_test.cpp)
target_include_directories(editor_tests PRIVATE ${CMAKE_SOURCE_DIR} ${TALO_GEN})
target_link_libraries(editor_tests PRIVATE talo_program talo_backends talo_textconv GTest::gtest_main)
gtest_discover_tests(editor_tests DISCOVERY_TIMEOUT 60)
