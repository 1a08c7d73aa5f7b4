# cmake -DFIXTURE=DIR -DWORK=DIR -DFILE=PATH -DTEXT=LINES -P plant_layers.cmake
#
# Copies the fixture tree FIXTURE to WORK, adds the lines TEXT ("|" between
# lines) to the end of WORK/FILE, and runs the layer check on the copy: it
# must fail, and its messages are printed for the test to match.  A plant
# that passes prints that it was not caught instead.
file(REMOVE_RECURSE ${WORK})
file(COPY ${FIXTURE}/ DESTINATION ${WORK})
string(REPLACE "|" "\n" lines "${TEXT}")
file(APPEND ${WORK}/${FILE} "${lines}\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK} -P ${CMAKE_CURRENT_LIST_DIR}/check_layers.cmake
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(status EQUAL 0)
  message(FATAL_ERROR "the plant in ${FILE} was not caught")
endif()
message("${out}")
