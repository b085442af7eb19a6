# Run by cpack on the staged tree before a package is written. The tar and
# zip writers copy the times of the staged files, which are those of the
# build: every file and directory gets the time SOURCE_DATE_EPOCH instead.
# CMake can set no given time on a file; touch from coreutils does.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  return()
endif()
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
execute_process(
  COMMAND touch --no-dereference --date=@$ENV{SOURCE_DATE_EPOCH}
          ${CPACK_TEMPORARY_DIRECTORY} ${staged}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "touch could not set the times of the staged files")
endif()
