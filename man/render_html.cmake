# cmake -DMANDOC=PROGRAM -DPAGE=FILE.1 -DHTML=FILE.html -P render_html.cmake
# Renders a manual page as a stand-alone HTML document. A warning fails the
# build: a page that renders with one may lose text in the browser.
execute_process(COMMAND ${MANDOC} -T html -W warning,stop ${PAGE}
  RESULT_VARIABLE status OUTPUT_FILE ${HTML} ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT err STREQUAL "")
  file(REMOVE ${HTML})
  message(FATAL_ERROR "${PAGE}: status ${status}\n${err}")
endif()
