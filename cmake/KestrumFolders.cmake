# One library per folder of the layout: the folder's *.cpp (without the
# *_test.cpp files) make the library, the *_test.cpp files make one test
# binary for the folder. New files are picked up by the glob, so adding a unit
# never means editing a build file.

set(KST_MODULE_FOLDERS "" CACHE INTERNAL "")
set(KST_MODULE_TESTS "" CACHE INTERNAL "")
# Module tests drive the module against the client stand-ins, so every test
# binary of a module folder links all of them (the module itself never does).
set(KST_CLIENT_LIBS "" CACHE INTERNAL "")

function(_kst_sources dir recurse out_src out_tests)
  if(recurse)
    file(GLOB_RECURSE _all CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${dir}/*.cpp")
  else()
    file(GLOB _all CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${dir}/*.cpp")
  endif()
  set(_src "")
  set(_tests "")
  foreach(_f IN LISTS _all)
    if(_f MATCHES "_test\\.cpp$")
      list(APPEND _tests "${_f}")
    else()
      list(APPEND _src "${_f}")
    endif()
  endforeach()
  set(${out_src} "${_src}" PARENT_SCOPE)
  set(${out_tests} "${_tests}" PARENT_SCOPE)
endfunction()

function(_kst_tests name tests)
  if(KST_TESTS AND tests)
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE ${name} ${ARGN} GTest::gtest GTest::gmock kst_test_main)
    target_compile_definitions(${name}_tests PRIVATE KST_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "KST_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  endif()
endfunction()

# The shared test main: resets the process-wide state before every test.
if(KST_TESTS)
  add_library(kst_test_main STATIC "${CMAKE_SOURCE_DIR}/tests/test_main.cpp")
  target_link_libraries(kst_test_main PUBLIC GTest::gtest)
  target_include_directories(kst_test_main PRIVATE "${CMAKE_SOURCE_DIR}")
endif()

function(kst_shared_folder name dir)
  _kst_sources(${dir} TRUE _src _tests)
  add_library(${name} SHARED ${_src})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET default)
  _kst_tests(${name} "${_tests}")
endfunction()

function(kst_module_folder name dir)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  _kst_sources(${dir} FALSE _src _tests)
  if(NOT _src)
    return()
  endif()
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC kstplatform)
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  # GCC marks some library statics "unique", and a shared library holding one
  # can never be unloaded: dlclose would not unload the module, and its
  # unload hook (the detach) would run only at the host's exit.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE -fno-gnu-unique)
  endif()
  set(KST_MODULE_FOLDERS "${KST_MODULE_FOLDERS};${name}" CACHE INTERNAL "")
  if(_tests)
    set_property(GLOBAL PROPERTY KST_TESTS_OF_${name} "${_tests}")
    set(KST_MODULE_TESTS "${KST_MODULE_TESTS};${name}" CACHE INTERNAL "")
  endif()
endfunction()

# The module's subsystems call one another both ways (start-up reaches the
# windows, the parameter tables reach the message texts), so a folder's tests
# link all module folders as one group, rescanned, and every client stand-in.
function(_kst_module_tests)
  set(_all "")
  foreach(_lib IN LISTS KST_MODULE_FOLDERS)
    if(_lib)
      list(APPEND _all ${_lib})
    endif()
  endforeach()
  list(JOIN _all "," _group)
  foreach(_name IN LISTS KST_MODULE_TESTS)
    if(_name)
      get_property(_tests GLOBAL PROPERTY KST_TESTS_OF_${_name})
      _kst_tests(${_name} "${_tests}" "$<LINK_GROUP:RESCAN,${_group}>" ${KST_CLIENT_LIBS} OpenSSL::Crypto)
    endif()
  endforeach()
endfunction()

function(kst_module_library name)
  # The folders' object files themselves make the library, so each unit is in
  # it exactly once, whether or not another unit of the library uses it.
  set(_objects "")
  foreach(_lib IN LISTS KST_MODULE_FOLDERS)
    if(_lib)
      list(APPEND _objects "$<TARGET_OBJECTS:${_lib}>")
    endif()
  endforeach()
  add_library(${name} SHARED "${CMAKE_SOURCE_DIR}/cmake/empty.cpp" ${_objects})
  target_link_libraries(${name} PUBLIC kstplatform OpenSSL::Crypto Threads::Threads)
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
  _kst_module_tests()
endfunction()

function(kst_client_folder name dir)
  _kst_sources(${dir} FALSE _src _tests)
  if(NOT _src)
    return()
  endif()
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC kstplatform OpenSSL::Crypto)
  set(KST_CLIENT_LIBS "${KST_CLIENT_LIBS};${name}" CACHE INTERNAL "")
  _kst_tests(${name} "${_tests}")
endfunction()
