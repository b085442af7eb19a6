# The coverage build (preset coverage): clang's source-based coverage of
# the whole tree. Every test run writes its profiles to profiles/ of the
# build tree, the fuzz targets' replays of their corpora under their own
# prefix (fuzz/CMakeLists.txt), so that the report can tell what the corpora
# alone reach from what the tests add. The test coverage.report, run last
# by the workflow, merges them and prints the figures per folder.
set(QV_COVERAGE_PROFILES ${CMAKE_BINARY_DIR}/profiles)

# Each build starts the count afresh: the workflow builds before it tests.
add_custom_target(coverage-clean ALL
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${QV_COVERAGE_PROFILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QV_COVERAGE_PROFILES}
  COMMENT "Clearing the coverage profiles")

find_program(QV_LLVM_PROFDATA NAMES llvm-profdata-14 llvm-profdata REQUIRED)
find_program(QV_LLVM_COV NAMES llvm-cov-14 llvm-cov REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME coverage.report
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/coverage-report
          --profdata ${QV_LLVM_PROFDATA} --cov ${QV_LLVM_COV}
          --source ${PROJECT_SOURCE_DIR} --build ${CMAKE_BINARY_DIR}
          --profiles ${QV_COVERAGE_PROFILES})
