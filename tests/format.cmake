# The C++ laid out as .clang-format says (tools/format.sh --check); skipped
# without clang-format 14, whose layout the tree keeps.
add_test(NAME format COMMAND ${CMAKE_SOURCE_DIR}/tools/format.sh --check)
set_tests_properties(format PROPERTIES SKIP_RETURN_CODE 77 LABELS lint)
