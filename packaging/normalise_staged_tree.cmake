# Run by cpack on the staged tree before a package is written; the tar and
# zip writers copy what they find there. The install gives the programs,
# pages and subdirectories fixed modes, but CPack makes the top folder under
# the umask of the run: every directory gets rwxr-xr-x. Every file and
# directory gets the time SOURCE_DATE_EPOCH instead of that of the build;
# CMake can set no given time on a file, touch from coreutils does.
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
set(directories ${CPACK_TEMPORARY_DIRECTORY})
foreach(path IN LISTS staged)
  if(IS_DIRECTORY ${path} AND NOT IS_SYMLINK ${path})
    list(APPEND directories ${path})
  endif()
endforeach()
file(CHMOD ${directories} PERMISSIONS
     OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
     WORLD_READ WORLD_EXECUTE)

if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  return()
endif()
execute_process(
  COMMAND touch --no-dereference --date=@$ENV{SOURCE_DATE_EPOCH}
          ${CPACK_TEMPORARY_DIRECTORY} ${staged}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "touch could not set the times of the staged files")
endif()
