# The class server: talo-class started on a free port with a scratch data
# folder by each test, driven by the tests' own HTTP client; killed with
# SIGKILL in the middle of a class's answers; its teacher's pages asked for
# from a network namespace of the test's own (skipped unless root with
# iproute2).  The store's tests run on SQLite and on a PostgreSQL cluster
# that each test makes and stops itself (skipped when PostgreSQL's
# programs are not installed).
if(TARGET talo-class)
  find_package(Boost 1.74 REQUIRED)
  find_package(nlohmann_json 3 REQUIRED)
  find_package(Threads REQUIRED)
  pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
  pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET libpq)
  add_executable(class_server_tests class_server_test.cpp)
  target_link_libraries(class_server_tests PRIVATE GTest::gtest Boost::headers PkgConfig::SQLITE3 PkgConfig::LIBPQ
                                                   nlohmann_json::nlohmann_json Threads::Threads)
  target_include_directories(class_server_tests PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(class_server_tests PRIVATE
    TALO_CLASS_EXE="$<TARGET_FILE:talo-class>" TALO_REGISTER_EXE="$<TARGET_FILE:talo-register>"
    TALO_VELOR_TXT="${TALO_OUT}/VELOR.TXT" TALO_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures/class-store"
    TALO_OUT_DIR="${TALO_OUT}")
  add_dependencies(class_server_tests talo-class talo-register velor_txt talo_exe)
  gtest_discover_tests(class_server_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS class_server SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endif()

# The load generator of the class server's benchmark (bench/class-server.sh).
if(TARGET talo-class)
  add_executable(class_load ${CMAKE_SOURCE_DIR}/bench/class_load.cpp)
  target_link_libraries(class_load PRIVATE Boost::headers Threads::Threads)
endif()
