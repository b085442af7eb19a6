# Sets the environment variable SOURCE_DATE_EPOCH to the time of the commit
# that SOURCE_DIR has checked out, unless it is set already: whatever a
# package records as a time is that of its sources, not of its build, so two
# builds of one commit give the same bytes. Outside a git checkout it stays
# unset and the time of the build is used.
function(qv_set_source_date_epoch source_dir)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    return()
  endif()
  execute_process(COMMAND git -C "${source_dir}" log -1 --format=%ct
    RESULT_VARIABLE status OUTPUT_VARIABLE epoch ERROR_QUIET
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(status EQUAL 0 AND epoch MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
  else()
    message(WARNING "${source_dir} is no git checkout and SOURCE_DATE_EPOCH "
                    "is not set: the package is not reproducible")
  endif()
endfunction()
