# The window and terminal backends: key translation, the speaker's sound,
# the terminal's cells and colours, the window's layout and blinking, the
# window on SDL's dummy video driver and the terminal in tmux.  None needs a
# display or a sound device.  Included by tests/CMakeLists.txt.
find_package(GTest REQUIRED)
include(GoogleTest)

# The audio and terminal tests run in real time (a sound device's pace, a
# program in tmux): they run alone, so a loaded machine cannot stretch them.
foreach(name keys audio timing window options)
  add_executable(backend_${name}_test ${CMAKE_CURRENT_LIST_DIR}/backend_${name}_test.cpp)
  target_link_libraries(backend_${name}_test PRIVATE talo_backends GTest::gtest_main)
  if(name STREQUAL "keys")
    # The Persian letters are checked against the name editor's key table.
    target_link_libraries(backend_keys_test PRIVATE talo_program)
  elseif(name STREQUAL "timing")
    # The quiz's own chimes and answer animation are played.
    target_link_libraries(backend_timing_test PRIVATE talo_program)
  endif()
  set(serial FALSE)
  if(name STREQUAL "audio")
    set(serial TRUE)
  endif()
  if(name STREQUAL "options")
    target_compile_definitions(backend_options_test PRIVATE TALO_BUILT_CONTENT="${TALO_OUT}/VELOR.TXT")
    add_dependencies(backend_options_test velor_txt)
  endif()
  gtest_discover_tests(backend_${name}_test
    PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=dummy" RUN_SERIAL ${serial})
endforeach()

if(NCURSESW_FOUND)
  # Its own main(): the binary is also the stand-in program it runs in tmux.
  add_executable(backend_terminal_test ${CMAKE_CURRENT_LIST_DIR}/backend_terminal_test.cpp)
  target_link_libraries(backend_terminal_test PRIVATE talo_backends GTest::gtest)
  gtest_discover_tests(backend_terminal_test PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy" RUN_SERIAL TRUE)
  # A first stage of the quiz by the mouse, the program itself in tmux.
  add_executable(terminal_click_test ${CMAKE_CURRENT_LIST_DIR}/terminal_click_test.cpp)
  target_link_libraries(terminal_click_test PRIVATE talo_scenario talo_program GTest::gtest_main)
  gtest_discover_tests(terminal_click_test PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy" RUN_SERIAL TRUE)
endif()

# The timing probe of the benchmark scripts (bench/) and the files of a
# whole headless quiz; not tests.
add_executable(backend_bench ${CMAKE_SOURCE_DIR}/bench/backend_bench.cpp)
target_link_libraries(backend_bench PRIVATE talo_program talo_backends)
add_executable(quiz_files ${CMAKE_SOURCE_DIR}/bench/quiz_files.cpp)
target_link_libraries(quiz_files PRIVATE talo_scenario talo_program talo_backends)

# The window on a real X server under a window manager: Xvfb and openbox,
# started by the script; skipped when they are not installed.
if(SDL2_FOUND)
  add_executable(backend_window_wm_test ${CMAKE_CURRENT_LIST_DIR}/backend_window_wm_test.cpp)
  target_link_libraries(backend_window_wm_test PRIVATE talo_backends GTest::gtest_main X11)
  target_compile_definitions(backend_window_wm_test PRIVATE
    TALO_DESKTOP_ENTRY="${CMAKE_SOURCE_DIR}/packaging/talo.desktop")
  add_test(NAME window_under_a_window_manager
           COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/window_wm_test.sh $<TARGET_FILE:backend_window_wm_test>)
  set_tests_properties(window_under_a_window_manager PROPERTIES SKIP_RETURN_CODE 77 RUN_SERIAL TRUE TIMEOUT 120
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/window_wm_test.supp")
endif()

# The real program on a desktop (Xvfb, openbox, xdotool) and in tmux: every
# key of the Persian X layout, both levels, the dialogs of a close during a
# stage and of a refusal at start.
if(SDL2_FOUND AND NCURSESW_FOUND AND NOT TALO_SANITIZE)
  add_test(NAME desktop_session COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/desktop_session_test.sh ${TALO_OUT})
  set_tests_properties(desktop_session PROPERTIES SKIP_RETURN_CODE 77 RUN_SERIAL TRUE TIMEOUT 240)
endif()
