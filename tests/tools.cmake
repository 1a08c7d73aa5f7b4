# The installed tools on paths that are no regular file (a folder, a FIFO,
# /dev/zero) and on an output that cannot be written (/dev/full): each ends
# at once with a message and status 1.
add_test(NAME tools_bad_paths
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/tools_bad_paths_test.sh $<TARGET_FILE:talo-register>
                 $<TARGET_FILE:velor-print> $<TARGET_FILE:velor-compile> ${TALO_OUT}/VELOR.TXT)
set_tests_properties(tools_bad_paths PROPERTIES TIMEOUT 120)
