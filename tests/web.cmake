# The browser build's tests: web/tests/run.sh builds the page with
# emscripten against this build's generated sources and runs the Playwright
# tests in headless chromium, comparing the page with this build's headless
# program.  Without chromium, node, emscripten or playwright-core the test
# is reported as skipped (tools/setup-web.sh installs them).  The sanitizer
# build leaves it out: the page is no native code, and one run is enough.
if(NOT TALO_SANITIZE)
  add_test(NAME web_page
           COMMAND ${CMAKE_SOURCE_DIR}/web/tests/run.sh ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/web)
  set_tests_properties(web_page PROPERTIES
    SKIP_RETURN_CODE 77
    TIMEOUT 600
    RUN_SERIAL TRUE
    LABELS web)
endif()
