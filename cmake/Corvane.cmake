# Small helpers so that adding a source or a test file needs no edit of a shared CMakeLists.

# corvane_glob_library(<target> <STATIC|SHARED|MODULE> DIRS <dir>... [EXCLUDE <regex>]
#                      [MATCH <regex> | SKIP <regex>] [LIBS <lib>...])
# Builds every .cpp below the given folders (relative to the current source dir). EXCLUDE drops the files
# whose full path matches; MATCH keeps only, and SKIP drops, the files whose path relative to the current
# source dir matches (so that one rule can divide a folder between two libraries).
function(corvane_glob_library target kind)
  cmake_parse_arguments(ARG "" "MATCH;SKIP;EXCLUDE" "DIRS;LIBS" ${ARGN})
  set(sources)
  foreach(dir ${ARG_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.qrc)
    list(APPEND sources ${found})
  endforeach()
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  if(ARG_MATCH OR ARG_SKIP)
    set(kept)
    foreach(src ${sources})
      file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${src})
      if(ARG_MATCH AND rel MATCHES "${ARG_MATCH}")
        list(APPEND kept ${src})
      elseif(ARG_SKIP AND NOT rel MATCHES "${ARG_SKIP}")
        list(APPEND kept ${src})
      endif()
    endforeach()
    set(sources ${kept})
  endif()
  if(NOT sources)
    # A folder whose first source has not been written yet still yields a target others can link.
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp "")
    set(sources ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
  endif()
  add_library(${target} ${kind} ${sources})
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
endfunction()

# corvane_test_build_options(<target>...): test code (programs, fixtures, peer processes) is built lighter
# than the program it tests.
#  - In RelWithDebInfo and Release, -O1 with line tables only (-g1) instead of -O2 -g or -O3: test units
#    instantiate many templates (GoogleTest, coroutines), and full optimisation and debug information cost
#    about twice the compile time and four times the object size, for code that runs once. Backtraces still
#    name files and lines. The libraries under test keep the build type's flags (in RelWithDebInfo -O2 with
#    line tables too, see CMakeLists.txt); Debug stays as it is.
#  - Linked with lld when the compiler can use it (Debian's lld): each test program links the big static
#    libraries with their debug information, which lld does in about a quarter of the time of ld.bfd.
#    The program and its module keep the default linker.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" CORVANE_HAVE_LLD)
function(corvane_test_build_options)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    set(light $<CONFIG:RelWithDebInfo,Release>)
    foreach(target ${ARGN})
      target_compile_options(${target} PRIVATE $<${light}:-O1> $<${light}:-g1>)
      if(CORVANE_HAVE_LLD)
        target_link_options(${target} PRIVATE -fuse-ld=lld)
      endif()
    endforeach()
  endif()
endfunction()

# corvane_add_test(<name> SOURCES <file>... LIBS <lib>... [ENV <VAR=value>...] [SERIAL] [PEERS])
# One GoogleTest program; its cases are registered one by one with CTest. PEERS marks a program whose cases
# start other processes (label "peers"): scripts/test.sh gives only those a second try, and says so.
# SERIAL marks a program whose cases run a whole terminal on a real cloud (servers, peer processes, a
# store): no two such cases run at once (they share the lock "corvane_heavy"), but each may run beside a
# light case, so that a heavy case waiting on its servers does not leave CTest's other job idle. Their
# higher COST makes CTest start them first (before it has timed a run of its own), so that the one-at-a-time
# queue does not trail behind the light cases at the end of the run.
function(corvane_add_test name)
  cmake_parse_arguments(ARG "SERIAL;PEERS" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} corvane_test_support GTest::gtest GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  corvane_test_build_options(${name})
  set(props ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENV}")
  if(ARG_SERIAL)
    list(APPEND props RESOURCE_LOCK corvane_heavy COST 10)
  endif()
  if(ARG_PEERS)
    list(APPEND props LABELS peers)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()

# corvane_glob_tests(<name> LIBS <lib>... [ENV ...] [SERIAL] [PEERS]): one test program from every *_test.cpp
# in the current folder and below.
function(corvane_glob_tests name)
  cmake_parse_arguments(ARG "SERIAL;PEERS" "" "LIBS;ENV" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  set(extra)
  if(ARG_SERIAL)
    list(APPEND extra SERIAL)
  endif()
  if(ARG_PEERS)
    list(APPEND extra PEERS)
  endif()
  corvane_add_test(${name} SOURCES ${sources} LIBS ${ARG_LIBS} ENV ${ARG_ENV} ${extra})
endfunction()

# Adds every direct sub-folder that has a CMakeLists.txt.
function(corvane_add_subdirs)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT children)
  foreach(child ${children})
    get_filename_component(dir ${child} DIRECTORY)
    add_subdirectory(${dir})
  endforeach()
endfunction()
