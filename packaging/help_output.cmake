# Writes `PROGRAM help --format FORMAT` to OUTPUT (and, for the manual
# page, OUTPUT.gz as Debian installs it), whole or not at all.
execute_process(COMMAND ${PROGRAM} help --format ${FORMAT}
                OUTPUT_FILE ${OUTPUT}.tmp RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT}.tmp)
  message(FATAL_ERROR "${PROGRAM} help --format ${FORMAT} failed: ${status}")
endif()
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
if(FORMAT STREQUAL "man")
  execute_process(COMMAND gzip -9 -n -f -k ${OUTPUT} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${OUTPUT} failed: ${status}")
  endif()
endif()
