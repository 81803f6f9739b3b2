# With Ninja, moc is not run again when a file is only added to a target's
# glob: its step depends on the files it parsed last time. A list of the
# target's sources is kept; when it changes at configure time, the moc step's
# timestamp is removed so that the next build runs it again.
function(ryn_autogen_follows_sources target)
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt")
  string(REPLACE ";" "\n" content "${ARGN}")
  set(old "")
  if(EXISTS "${list_file}")
    file(READ "${list_file}" old)
  endif()
  if(NOT old STREQUAL content)
    file(WRITE "${list_file}" "${content}")
    file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp")
  endif()
endfunction()

# ryn_add_library(<target> [QT] [LINK <targets...>])
#
# One static library per subsystem folder. Sources are collected from the
# folder (recursively), so adding a file needs no CMake edit. A folder without
# sources yet becomes an interface library so that its dependants still link.
# With QT the library gets AUTOMOC (QObject classes) and links QtCore.
function(ryn_add_library target)
  cmake_parse_arguments(ARG "QT" "" "LINK" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
  # Headers are listed too, so that AUTOMOC sees every Q_OBJECT header as soon
  # as it is added, not only headers that sit beside a source of the same name.
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  if(sources)
    add_library(${target} STATIC ${sources} ${headers})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} PUBLIC ${ARG_LINK})
    if(ARG_QT)
      set_target_properties(${target} PROPERTIES AUTOMOC ON)
      target_link_libraries(${target} PUBLIC Qt6::Core)
      ryn_autogen_follows_sources(${target} ${sources} ${headers})
    endif()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} INTERFACE ${ARG_LINK})
  endif()
endfunction()

# ryn_add_test_suite(<subsystem> LINK <targets...>)
#
# One GoogleTest executable per subsystem: every *.cpp of tests/<subsystem>/.
# Tests run with the offscreen Qt platform and a private data root.
function(ryn_add_test_suite subsystem)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/${subsystem}/*.cpp")
  if(NOT sources)
    return()
  endif()
  set(target test_${subsystem})
  add_executable(${target} ${sources})
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  ryn_autogen_follows_sources(${target} ${sources})
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  target_link_libraries(${target} PRIVATE ${ARG_LINK} ryn_testsupport GTest::gtest GTest::gmock)
  target_compile_definitions(${target} PRIVATE
      RYN_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
      RYN_PROGRAM_DATA_DIR="${RYN_PROGRAM_DATA_DIR}")
  gtest_discover_tests(${target}
      DISCOVERY_TIMEOUT 120
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
