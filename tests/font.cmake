# The screen font and the font program (tools/font).  Included by
# tests/CMakeLists.txt.
find_package(GTest REQUIRED)
include(GoogleTest)
find_program(TALO_NASM nasm)

add_executable(font_test ${CMAKE_CURRENT_LIST_DIR}/font_test.cpp)
target_link_libraries(font_test PRIVATE talo_font talo_formats GTest::gtest_main)
target_compile_definitions(font_test PRIVATE
  TALO_QLX_COM="${TALO_GEN}/qlx.com"
  TALO_FONTPROG_ASM="${CMAKE_CURRENT_LIST_DIR}/../tools/font/fontprog.asm"
  TALO_MKFONT="$<TARGET_FILE:mkfont>"
  TALO_UNIFONT_HEX="${TALO_UNIFONT}"
  TALO_NASM="$<$<BOOL:${TALO_NASM}>:${TALO_NASM}>")
add_dependencies(font_test mkfont)
gtest_discover_tests(font_test)
