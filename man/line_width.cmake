# cmake -DRENDERER=COMMAND;ARGUMENTS -DPAGE=FILE -P line_width.cmake
# A manual page must read in an 80-column terminal: no line of its source
# and none of its rendering is wider than 80 columns. The renderer's width
# is a man reader's, and examples (.EX) are never wrapped, so a long one
# shows here.
function(check_width what text)
  # One list element a line: the text's own semicolons and backslashes,
  # which a CMake list takes for its own, become other one-column
  # characters.
  string(REPLACE ";" ":" text "${text}")
  string(REPLACE "\\" "/" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  foreach(line IN LISTS lines)
    string(LENGTH "${line}" width)
    if(width GREATER 80)
      message(FATAL_ERROR "${PAGE}: a ${what} line of ${width} columns:\n${line}")
    endif()
  endforeach()
endfunction()

file(READ ${PAGE} source)
check_width(source "${source}")
execute_process(COMMAND ${RENDERER} ${PAGE}
  RESULT_VARIABLE status OUTPUT_VARIABLE rendered)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PAGE}: the renderer failed with status ${status}")
endif()
# Overstrike bold and underline (X BS X, _ BS X) take one column.
string(ASCII 8 backspace)
string(REGEX REPLACE ".${backspace}" "" rendered "${rendered}")
check_width(rendered "${rendered}")
