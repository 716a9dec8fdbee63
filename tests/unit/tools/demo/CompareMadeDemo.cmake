# Runs the demo song's maker and compares what it wrote with the committed song.
execute_process(COMMAND ${MAKER} ${OUT} RESULT_VARIABLE made)
if(NOT made EQUAL 0)
    message(FATAL_ERROR "${MAKER} failed: ${made}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${COMMITTED} RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${COMMITTED} is out of date: run ${MAKER} ${COMMITTED}")
endif()
