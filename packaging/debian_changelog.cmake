# cmake -DSOURCE_DIR=DIR -DPACKAGE=NAME -DVERSION=X.Y-R -DMAINTAINER=TEXT
#       -DGZIP=PROGRAM -DOUTPUT=FILE.gz -P debian_changelog.cmake
# Writes the Debian changelog that a package must carry: one entry for this
# version, dated and named by the commit it is built from. Run on every
# build, since a new commit changes it; the file is rewritten only when its
# bytes change, so that nothing is installed anew without need.
include(${CMAKE_CURRENT_LIST_DIR}/source_date_epoch.cmake)
qv_set_source_date_epoch(${SOURCE_DIR})
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
execute_process(COMMAND git -C ${SOURCE_DIR} log -1 --format=%h --abbrev=12
  OUTPUT_VARIABLE commit ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
if(commit STREQUAL "")
  set(origin "")
else()
  set(origin ", from commit ${commit}")
endif()
file(WRITE ${OUTPUT}.new
"${PACKAGE} (${VERSION}) unstable; urgency=medium

  * The QV-420 database tools ${VERSION}${origin}.

 -- ${MAINTAINER}  ${date}
")
execute_process(COMMAND ${GZIP} -9nf ${OUTPUT}.new RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GZIP} failed on ${OUTPUT}.new")
endif()
file(COPY_FILE ${OUTPUT}.new.gz ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new.gz)
