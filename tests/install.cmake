# The Debian package: built from this build, unpacked into a scratch root,
# and the installed talo started from another folder (skipped where the
# Debian packaging tools are missing).
add_test(NAME install_package COMMAND ${CMAKE_CURRENT_LIST_DIR}/install_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(install_package PROPERTIES SKIP_RETURN_CODE 77 LABELS install TIMEOUT 300)
