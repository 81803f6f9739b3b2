# The programs that the build and the test run start: the example log writer, the picture renderer
# and a test program (one whose test opens file dialogs, which keep a history). Each runs here with
# a home folder of its own and no RYN_DATA_ROOT or XDG folders, as on a user's machine; the check
# fails when anything appears in that home: its data folder (the user's data root), its settings
# (Qt's file-dialog history), its caches, or the home itself (the compiler cache aside, which the
# build keeps there on purpose). Where the machine's font cache is stale, fontconfig writes a cache of
# its own into the home of any program that lists the fonts: what it writes into an empty home for
# fc-list alone, under the same names, is told apart as the library's, and said; anything else there
# is the programs'.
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

# What fontconfig alone writes into an empty home, with the machine's font cache as it is now.
set(fonts_home "${WORK}/fontconfig-home")
file(MAKE_DIRECTORY "${fonts_home}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "HOME=${fonts_home}" fc-list OUTPUT_QUIET ERROR_QUIET)
file(GLOB_RECURSE by_fontconfig LIST_DIRECTORIES true RELATIVE "${fonts_home}" "${fonts_home}/*")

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

set(library_cache "")
foreach(name IN LISTS by_fontconfig)
  list(FIND written "${home}/${name}" at)
  if(at GREATER -1)
    list(REMOVE_AT written ${at})
    list(APPEND library_cache "${name}")
  endif()
endforeach()
if(library_cache)
  list(JOIN library_cache "\n  " lines)
  message(STATUS "the machine's font cache is stale (root's fc-cache -s, or scripts/install-deps, makes it "
                 "current): fontconfig wrote its own into the home, told apart as the library's:\n  ${lines}")
endif()
if(written)
  list(JOIN written "\n  " lines)
  fail("written into the user's folders:\n  ${lines}")
endif()
file(REMOVE_RECURSE "${WORK}")
