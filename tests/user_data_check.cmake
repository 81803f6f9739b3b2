# The programs that the build and the test run start: the example log writer, the picture renderer
# and a test program (one whose test opens file dialogs, which keep a history). Each runs here with
# a home folder of its own and no RYN_DATA_ROOT or XDG folders, as on a user's machine; the check
# fails when anything appears in that home: its data folder (the user's data root), its settings
# (Qt's file-dialog history), its caches, or the home itself (the compiler cache aside, which the
# build keeps there on purpose).
#   cmake -DWORK=<folder> -DEXAMPLE_LOG=<ryn_example_log> -DRENDER=<render_pngs> -DTEST_PROGRAM=<test_app>
#         -DTEST_FILTER=<gtest filter> -P user_data_check.cmake
file(REMOVE_RECURSE "${WORK}")
set(home "${WORK}/home")
file(MAKE_DIRECTORY "${home}")
set(ENV{HOME} "${home}")
foreach(variable XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_STATE_HOME XDG_RUNTIME_DIR RYN_DATA_ROOT)
  unset(ENV{${variable}})
endforeach()
set(ENV{QT_QPA_PLATFORM} "offscreen")

execute_process(COMMAND "${EXAMPLE_LOG}" "${WORK}/example data/Example_001.lif.raw.bin" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the example log writer failed: ${result}")
endif()
execute_process(COMMAND "${RENDER}" "${WORK}/pngs" RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the picture renderer failed: ${result}")
endif()
execute_process(COMMAND "${TEST_PROGRAM}" "--gtest_filter=${TEST_FILTER}" RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the test program failed: ${result}")
endif()

file(GLOB_RECURSE written LIST_DIRECTORIES true "${home}/*")
list(FILTER written EXCLUDE REGEX "/home/\\.(cache|config)(/ccache(/.*)?)?$")
if(written)
  list(JOIN written "\n  " lines)
  message(FATAL_ERROR "written into the user's folders:\n  ${lines}")
endif()
file(REMOVE_RECURSE "${WORK}")
