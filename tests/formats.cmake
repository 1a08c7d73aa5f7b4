# The file formats: the bidi order without a bidi library (checked against
# GNU FriBidi, which only the tools link), and the register's decoder and CSV.
add_executable(formats_test ${CMAKE_CURRENT_LIST_DIR}/formats_test.cpp)
target_link_libraries(formats_test PRIVATE talo_formats PkgConfig::FRIBIDI GTest::gtest_main)
gtest_discover_tests(formats_test)
