# One ctest test per GoogleTest suite, found when ctest starts (included through the directory's
# TEST_INCLUDE_FILES, as gtest_discover_tests' PRE_TEST mode does). Under Wine every process costs
# about a second, so a suite runs as one process instead of one process per test; each suite still
# has its process of its own, and a death test starts its own child as anywhere else.
#   gtest_suites_add(EMULATOR EXECUTABLE FILTER LABEL)
# FILTER is GoogleTest's negative part ("-A.b:C.d", or empty); it applies to every suite.
function(gtest_suites_add emulator executable filter label)
  get_filename_component(name "${executable}" NAME_WE)
  if(NOT EXISTS "${executable}")
    add_test("${name}_NOT_BUILT" "${executable}")
    return()
  endif()
  execute_process(COMMAND ${emulator} "${executable}" --gtest_list_tests "--gtest_filter=*${filter}"
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 120)
  if(NOT status EQUAL 0)
    message(WARNING "${executable} did not list its tests (${status}): ${errors}")
    add_test("${name}_NOT_LISTED" "${executable}" --gtest_list_tests)
    return()
  endif()
  string(REPLACE "\r" "" listing "${listing}")
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    # Suites start at the line's beginning and end with a dot; a typed suite adds a comment.
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(suite "${CMAKE_MATCH_1}")
      if(suite MATCHES "^DISABLED_")
        continue()
      endif()
      add_test("${suite}" ${emulator} "${executable}" "--gtest_filter=${suite}.*${filter}")
      set_tests_properties("${suite}" PROPERTIES LABELS "${label}" SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
    endif()
  endforeach()
endfunction()
