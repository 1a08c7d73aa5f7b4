# The content tools: unit tests of the compiler and the printer on the small
# source set under tests/fixtures/content, and the checks of the content file
# that the build makes from content/src.

if(NOT TARGET GTest::gtest_main)
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

set(content_fixtures ${CMAKE_SOURCE_DIR}/tests/fixtures/content)
set(content_test_gen ${CMAKE_CURRENT_BINARY_DIR}/content_tools_gen)
file(MAKE_DIRECTORY ${content_test_gen})
file(GLOB_RECURSE content_fixture_files CONFIGURE_DEPENDS ${content_fixtures}/*.txt)

# The title constant exactly as the program gets it (through talo-texts),
# and the subject-name header the compiler writes for the fixtures, so that
# the test compiles against both.
add_custom_command(
  OUTPUT ${content_test_gen}/fixture_texts.h
  COMMAND talo-texts ${content_fixtures}/good/texts.txt -o ${content_test_gen}/fixture_texts.h
  DEPENDS talo-texts ${content_fixtures}/good/texts.txt
  COMMENT "Converting the texts of the content fixtures")
add_custom_command(
  OUTPUT ${content_test_gen}/fixture_subjects.h ${content_test_gen}/FIXTURE.TXT
  COMMAND velor-compile ${content_fixtures}/good --title-texts ${content_fixtures}/good/texts.txt
          -o ${content_test_gen}/FIXTURE.TXT --sta-header ${content_test_gen}/fixture_subjects.h
  DEPENDS velor-compile ${content_fixture_files}
  COMMENT "Compiling the content fixtures")

add_executable(content_tools_test ${CMAKE_CURRENT_LIST_DIR}/content_tools_test.cpp
               ${content_test_gen}/fixture_texts.h ${content_test_gen}/fixture_subjects.h)
# The test runs both tools from the command line too.
add_dependencies(content_tools_test velor-compile velor-print)
target_include_directories(content_tools_test PRIVATE ${content_test_gen})
target_link_libraries(content_tools_test PRIVATE talo_contenttools GTest::gtest_main)
target_compile_definitions(content_tools_test PRIVATE
  CONTENT_FIXTURES="${content_fixtures}"
  VELOR_COMPILE="$<TARGET_FILE:velor-compile>"
  VELOR_PRINT="$<TARGET_FILE:velor-print>")
gtest_discover_tests(content_tools_test)

# The content file of the build: its marks and cells, and the round trip
# through the printer.
add_test(NAME velor_txt_check
         COMMAND velor-print --check --title-texts ${CMAKE_SOURCE_DIR}/app/texts.txt ${TALO_OUT}/VELOR.TXT)
add_test(NAME velor_txt_round_trip
         COMMAND ${CMAKE_COMMAND} -DVELOR_PRINT=$<TARGET_FILE:velor-print> -DVELOR_COMPILE=$<TARGET_FILE:velor-compile>
                 -DCONTENT=${TALO_OUT}/VELOR.TXT -DTEXTS=${CMAKE_SOURCE_DIR}/app/texts.txt
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/velor_round_trip
                 -P ${CMAKE_SOURCE_DIR}/tools/content/round_trip.cmake)
