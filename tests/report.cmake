# The teacher's report pages (server/report/) in headless chromium: against
# a fixture server of the test's own and, where it is built, against
# talo-class itself.  Skipped (77) where chromium, node or playwright-core
# is missing (tools/setup-web.sh installs them); the sanitizer build leaves
# it out, as it does the pupil's page.
if(NOT TALO_SANITIZE)
  add_test(NAME report_pages
           COMMAND ${CMAKE_SOURCE_DIR}/server/report/tests/run.sh ${TALO_OUT}/report ${TALO_OUT}/talo-class)
  set_tests_properties(report_pages PROPERTIES
    SKIP_RETURN_CODE 77
    TIMEOUT 300
    LABELS web)
endif()
