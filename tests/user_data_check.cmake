# The programs that the build and the test run start besides the test programs (which give
# themselves a private data root): the example log writer and the picture renderer. Each runs
# here with a home folder of its own and no RYN_DATA_ROOT, as on a user's machine; the check
# fails when anything appears in that home's data folder, where the user's data root lives.
#   cmake -DWORK=<folder> -DEXAMPLE_LOG=<ryn_example_log> -DRENDER=<render_pngs> -P user_data_check.cmake
file(REMOVE_RECURSE "${WORK}")
set(home "${WORK}/home")
file(MAKE_DIRECTORY "${home}")
set(ENV{HOME} "${home}")
unset(ENV{XDG_DATA_HOME})
unset(ENV{RYN_DATA_ROOT})
set(ENV{QT_QPA_PLATFORM} "offscreen")

execute_process(COMMAND "${EXAMPLE_LOG}" "${WORK}/example data/Example_001.lif.raw.bin" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the example log writer failed: ${result}")
endif()
execute_process(COMMAND "${RENDER}" "${WORK}/pngs" RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the picture renderer failed: ${result}")
endif()

file(GLOB_RECURSE written LIST_DIRECTORIES true "${home}/.local/share/*")
if(written)
  list(JOIN written "\n  " lines)
  message(FATAL_ERROR "written into the user's data folder:\n  ${lines}")
endif()
file(REMOVE_RECURSE "${WORK}")
