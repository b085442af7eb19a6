# cmake -DCHECKER=COMMAND;ARGUMENTS -DPAGE=FILE -P lint_man_page.cmake
# Runs the checker on the manual page and fails on a non-zero status or on
# any output at all: groff reports its warnings on the standard error stream
# and still exits 0.
execute_process(COMMAND ${CHECKER} ${PAGE}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "${PAGE}: status ${status}\n${out}")
endif()
