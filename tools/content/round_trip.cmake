# Prints a content file back into sources and compiles them again; the two
# content files must be byte for byte the same.
#   cmake -DVELOR_PRINT=... -DVELOR_COMPILE=... -DCONTENT=VELOR.TXT -DTEXTS=texts.txt -DWORK=dir -P round_trip.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${VELOR_PRINT} --title-texts ${TEXTS} -o ${WORK}/src ${CONTENT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "velor-print failed on ${CONTENT}")
endif()
execute_process(COMMAND ${VELOR_COMPILE} ${WORK}/src --title-texts ${TEXTS} -o ${WORK}/VELOR.TXT RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the printed sources of ${CONTENT} do not compile (${WORK}/src)")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${CONTENT} ${WORK}/VELOR.TXT RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "printing and compiling ${CONTENT} again gives other bytes (${WORK}/VELOR.TXT)")
endif()
file(REMOVE_RECURSE ${WORK})
