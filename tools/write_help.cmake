# Writes one of the tool's generated help files: cmake -DTCS=tool
# -DTOPIC=--man|--bash-completion -DOUT=file -P write_help.cmake
execute_process(COMMAND ${TCS} help ${TOPIC} OUTPUT_FILE ${OUT}.new RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUT}.new)
  message(FATAL_ERROR "tcs help ${TOPIC} failed: ${result}")
endif()
file(RENAME ${OUT}.new ${OUT})
