# Run by cpack after it has written a tarball or a zip. CPack's archive
# writers add the staged files in the order the file system lists them,
# which differs from one machine to the next; this writes the archive again
# from the same staged tree with its members sorted by name, owned by root,
# and (for the zip) with times as UTC and no extra fields. The staged times
# are SOURCE_DATE_EPOCH already (normalise_staged_tree.cmake).
if(NOT CPACK_GENERATOR MATCHES "^(TGZ|ZIP)$")
  return()
endif()
cmake_path(GET CPACK_TEMPORARY_DIRECTORY PARENT_PATH stage)
cmake_path(GET CPACK_TEMPORARY_DIRECTORY FILENAME top)

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${stage}
    RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN}: status ${status}\n${err}")
  endif()
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  file(REMOVE ${package})
  if(package MATCHES "\\.tar\\.gz$")
    string(REGEX REPLACE "\\.gz$" "" tarball ${package})
    run(tar --create --file=${tarball} --format=gnu --sort=name
            --owner=0 --group=0 --numeric-owner ${top})
    run(gzip -9n ${tarball})
  elseif(package MATCHES "\\.zip$")
    file(GLOB_RECURSE members LIST_DIRECTORIES true RELATIVE ${stage} "${stage}/${top}/*")
    list(APPEND members ${top})
    list(SORT members)
    list(JOIN members "\n" names)
    file(WRITE ${stage}/zip-members.txt "${names}\n")
    set(ENV{TZ} UTC)
    execute_process(COMMAND zip -X -q -9 ${package} -@
      INPUT_FILE ${stage}/zip-members.txt WORKING_DIRECTORY ${stage}
      RESULT_VARIABLE status ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "zip: status ${status}\n${err}")
    endif()
  endif()
endforeach()
