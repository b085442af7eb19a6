# cmake -DBUILD_DIR=DIR -DPREFIX=DIR -DWORK_DIR=DIR -DSAMPLE=FILE
#       -DSUFFIX=.exe -DEMULATOR=COMMAND;ARGUMENTS -P install_test.cmake
# Installs the build tree into the empty PREFIX and checks that exactly the
# three programs, their manual pages and the license (on Windows also the
# README and the sample image, on Linux qvdb's bash completion) arrive,
# laid out as the
# packages have them. Then runs the installed programs, and nothing from the
# build tree, on the sample image in WORK_DIR.
# EMULATOR, which may be empty, runs the programs of a cross build.
file(REMOVE_RECURSE ${PREFIX} ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${out}")
endif()

file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT installed)
if(SUFFIX STREQUAL ".exe")
  # One folder, as the zip has it; the pages as HTML.
  set(bin "")
  set(expected LICENSE-mingw-w64.txt LICENSE.txt README.txt SAMPLE.410 dblist.exe
      dblist.html qvdb.exe qvdb.html upconv.exe upconv.html)
else()
  set(bin bin/)
  set(expected bin/dblist bin/qvdb bin/upconv share/bash-completion/completions/qvdb
      share/doc/qv420tools/changelog.Debian.gz share/doc/qv420tools/copyright
      share/man/man1/dblist.1.gz share/man/man1/qvdb.1.gz share/man/man1/upconv.1.gz)
endif()
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed: ${installed}\nexpected: ${expected}")
endif()

# Runs one installed program and checks its status and its last message.
function(run_installed program status message)
  execute_process(COMMAND ${EMULATOR} ${PREFIX}/${bin}${program}${SUFFIX} ${ARGN}
    WORKING_DIRECTORY ${WORK_DIR}
    RESULT_VARIABLE got OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REPLACE "\r\n" "\n" err "${err}")
  if(NOT got EQUAL status OR NOT out STREQUAL "" OR NOT err MATCHES "${message}\n$")
    message(FATAL_ERROR
      "${program} ${ARGN}: status ${got}, output '${out}', messages:\n${err}")
  endif()
endfunction()

run_installed(upconv 0 "Writing to: SAMPLE.QV2" ${SAMPLE} sample)
run_installed(dblist 0 "Conversion completed: SAMPLE.TXT" sample)
run_installed(dblist 255 "File read error: MISSING.QV2" missing)

# The listing as hex digits, since file(READ) drops carriage returns. It is
# ASCII text, so "0a" and "0d" can only match whole bytes.
file(READ ${WORK_DIR}/SAMPLE.TXT listing HEX)
string(REGEX MATCHALL "0a" lineFeeds "${listing}")
string(REGEX MATCHALL "0d" carriageReturns "${listing}")
string(REGEX MATCHALL "0d0a" lineEnds "${listing}")
list(LENGTH lineFeeds lines)
list(LENGTH carriageReturns returns)
list(LENGTH lineEnds crlfLines)
string(HEX "QV-420 Configuration Database\r\nSubscribers:  40 Profiles: 29\r\n"
       header)
string(FIND "${listing}" "${header}" at)
if(NOT at EQUAL 0 OR NOT lines EQUAL crlfLines OR NOT returns EQUAL lines
   OR lines LESS 40)
  message(FATAL_ERROR "SAMPLE.TXT is not the sample's listing with CR LF "
                      "line ends: ${lines} line feeds, ${returns} carriage "
                      "returns, ${crlfLines} pairs, header at ${at}")
endif()

# The installed qvdb finds the sample's database and reports it sound.
execute_process(COMMAND ${EMULATOR} ${PREFIX}/${bin}qvdb${SUFFIX} check SAMPLE.QV2
  WORKING_DIRECTORY ${WORK_DIR}
  RESULT_VARIABLE got OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REPLACE "\r\n" "\n" out "${out}")
if(NOT got EQUAL 0 OR NOT err STREQUAL ""
   OR NOT out MATCHES "^SAMPLE.QV2: [0-9]+ bytes, version 2\n.*nothing found\n$")
  message(FATAL_ERROR "qvdb check SAMPLE.QV2: status ${got}, messages '${err}', report:\n${out}")
endif()
