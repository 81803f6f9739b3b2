# A test program leaves nothing in the temporary folder, whatever way its tests end: it runs here
# with TMPDIR pointing at a folder of this check's own, and the check fails when anything is left
# in it. The test chosen is a death test, whose child ends with _exit after it made a log and Qt's
# temporary folders; then the same test runs over and over until the program is ended by SIGKILL,
# and what it had made must go as well.
#   cmake -DWORK_UNDER=<folder> -DTEST_PROGRAM=<test program> -DTEST_FILTER=<gtest filter>
#         -P temp_left_check.cmake
file(MAKE_DIRECTORY "${WORK_UNDER}")
execute_process(COMMAND mktemp -d "${WORK_UNDER}/temp-left-check.XXXXXX" OUTPUT_VARIABLE WORK
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT IS_DIRECTORY "${WORK}")
  message(FATAL_ERROR "no folder of its own under ${WORK_UNDER}: ${result}")
endif()
set(ENV{TMPDIR} "${WORK}")

function(expect_nothing_left after)
  # The watcher of a killed program removes its folder once the program has gone.
  foreach(attempt RANGE 100)
    file(GLOB left LIST_DIRECTORIES true "${WORK}/*")
    if(NOT left)
      return()
    endif()
    execute_process(COMMAND sleep 0.1)
  endforeach()
  file(GLOB_RECURSE left LIST_DIRECTORIES true "${WORK}/*")
  list(JOIN left "\n  " lines)
  file(REMOVE_RECURSE "${WORK}")
  message(FATAL_ERROR "left in the temporary folder after ${after}:\n  ${lines}")
endfunction()

execute_process(COMMAND "${TEST_PROGRAM}" "--gtest_filter=${TEST_FILTER}" RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  file(REMOVE_RECURSE "${WORK}")
  message(FATAL_ERROR "the test program failed: ${result}")
endif()
expect_nothing_left("${TEST_FILTER}")

# A death test's parent keeps the child's output in a file that the test framework makes in /tmp
# whatever TMPDIR says (gtest_captured_stream.*), open as its error output until the child has
# ended: a kill at that moment leaves the file there. Those this run leaves are removed after it:
# the ones that were not there before and that no process holds open any longer (another test
# program's capture under way holds its own open).
set(captures "/tmp/gtest_captured_stream.*")
file(GLOB captured_before "${captures}")
execute_process(COMMAND timeout -s KILL 5 "${TEST_PROGRAM}" "--gtest_filter=${TEST_FILTER}" --gtest_repeat=-1
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
file(GLOB captured_after "${captures}")
if(captured_after AND captured_before)
  list(REMOVE_ITEM captured_after ${captured_before})
endif()
if(captured_after)
  # The killed program's children may take a moment to end: each file is looked at for a while.
  execute_process(
    COMMAND sh -c "for f in \"\$@\"; do n=0; while ls -l /proc/[0-9]*/fd 2>/dev/null | grep -qF -- \"-> \$f\"; do n=\$((n+1)); [ \$n -ge 30 ] && continue 2; sleep 0.1; done; rm -f -- \"\$f\"; done"
            remove-orphans ${captured_after})
endif()
expect_nothing_left("${TEST_FILTER} killed")
file(REMOVE_RECURSE "${WORK}")
