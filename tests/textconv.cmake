# The text converter and talo-texts.
add_executable(textconv_test ${CMAKE_CURRENT_LIST_DIR}/textconv_test.cpp)
# The editor's reference model reads the program's own key table.
target_link_libraries(textconv_test PRIVATE talo_textconv talo_program GTest::gtest_main)
# The tool tests run the built talo-texts on small fixture files.
target_compile_definitions(textconv_test PRIVATE TALO_TEXTS_EXE="$<TARGET_FILE:talo-texts>")
add_dependencies(textconv_test talo-texts)
gtest_discover_tests(textconv_test)
