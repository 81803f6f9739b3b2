# The programs that the build and the test run start: the example log writer, the picture renderer
# and a test program (one whose test opens file dialogs, which keep a history). Each runs here with
# a home folder of its own and no RYN_DATA_ROOT or XDG folders, as on a user's machine; the check
# fails when anything appears in that home: its data folder (the user's data root), its settings
# (Qt's file-dialog history), its caches, or the home itself (the compiler cache aside, which the
# build keeps there on purpose).
# It works in a folder of its own made under WORK_UNDER (two test runs of one build at once do not
# meet), removed at its end, also when it fails.
#   cmake -DWORK_UNDER=<folder> -DEXAMPLE_LOG=<ryn_example_log> -DRENDER=<render_pngs>
#         -DTEST_PROGRAM=<test_app> -DTEST_FILTER=<gtest filter> -P user_data_check.cmake
file(MAKE_DIRECTORY "${WORK_UNDER}")
execute_process(COMMAND mktemp -d "${WORK_UNDER}/user-data-check.XXXXXX" OUTPUT_VARIABLE WORK
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT IS_DIRECTORY "${WORK}")
  message(FATAL_ERROR "no folder of its own under ${WORK_UNDER}: ${result}")
endif()
macro(fail text)
  file(REMOVE_RECURSE "${WORK}")
  message(FATAL_ERROR "${text}")
endmacro()
set(home "${WORK}/home")
file(MAKE_DIRECTORY "${home}")
set(ENV{HOME} "${home}")
foreach(variable XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_STATE_HOME XDG_RUNTIME_DIR RYN_DATA_ROOT)
  unset(ENV{${variable}})
endforeach()
set(ENV{QT_QPA_PLATFORM} "offscreen")
# What they put in the temporary folder (Qt's runtime folder, made there when XDG_RUNTIME_DIR is
# not set) stays in this check's folder too.
file(MAKE_DIRECTORY "${WORK}/tmp")
set(ENV{TMPDIR} "${WORK}/tmp")

execute_process(COMMAND "${EXAMPLE_LOG}" "${WORK}/example data/Example_001.lif.raw.bin" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  fail("the example log writer failed: ${result}")
endif()
execute_process(COMMAND "${RENDER}" "${WORK}/pngs" RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  fail("the picture renderer failed: ${result}")
endif()
execute_process(COMMAND "${TEST_PROGRAM}" "--gtest_filter=${TEST_FILTER}" RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  fail("the test program failed: ${result}")
endif()

file(GLOB_RECURSE written LIST_DIRECTORIES true "${home}/*")
list(FILTER written EXCLUDE REGEX "/home/\\.(cache|config)(/ccache(/.*)?)?$")
if(written)
  list(JOIN written "\n  " lines)
  fail("written into the user's folders:\n  ${lines}")
endif()
file(REMOVE_RECURSE "${WORK}")
