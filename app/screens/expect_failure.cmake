# Runs screengen on a malformed drawing: it must exit non-zero, name the
# expected fault, and leave no output behind.
file(REMOVE ${OUTPUT})
execute_process(COMMAND ${TOOL} BAD ${INPUT} ${OUTPUT} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "screengen accepted ${INPUT}")
endif()
if(NOT err MATCHES "${EXPECT}")
  message(FATAL_ERROR "screengen said:\n${err}\nexpected: ${EXPECT}")
endif()
if(EXISTS ${OUTPUT})
  message(FATAL_ERROR "screengen left ${OUTPUT} behind")
endif()
