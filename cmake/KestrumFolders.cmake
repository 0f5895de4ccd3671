# One library per folder of the layout: the folder's *.cpp (without the
# *_test.cpp files) make the library, the *_test.cpp files make one test
# binary for the folder. New files are picked up by the glob, so adding a unit
# never means editing a build file.
#
# The module's folders are layers. A folder's library links only the layer
# below it (and so, transitively, everything below that), never one above: a
# unit that calls up into a higher folder leaves an undefined symbol in every
# test binary of its folder, and an include that names a higher folder is
# refused by the next build (a check step of the folder's library).

set(KST_MODULE_FOLDERS "" CACHE INTERNAL "")
set(KST_MODULE_DIRS "" CACHE INTERNAL "")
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

# One ctest entry per test binary: every test of the binary runs in one
# process, and the shared test main resets the process state before each.
function(_kst_tests name tests)
  if(KST_TESTS AND tests)
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE ${name} ${ARGN} GTest::gtest GTest::gmock kst_test_main)
    target_compile_definitions(${name}_tests PRIVATE KST_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    add_test(NAME ${name} COMMAND ${name}_tests)
    # A hang guard only: every test of the binary, sanitized, on a busy machine.
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "KST_SOURCE_DIR=${CMAKE_SOURCE_DIR}" TIMEOUT 3600)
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

# Refuses an include in `dir` (sources, headers and tests, and the shared
# test headers they include) that names a module folder listed in `higher`.
# The check is a build step of the folder's library: it runs again whenever a
# file of the folder or a shared test header changes, so an upward include
# fails the next build, not only the next configure. It also runs once now,
# so a fresh configure refuses it at once.
function(_kst_check_includes dir higher)
  if(NOT higher)
    return()
  endif()
  string(MAKE_C_IDENTIFIER "${dir}" _id)
  set(_stamp "${CMAKE_BINARY_DIR}/include_checks/${_id}.stamp")
  string(REPLACE ";" "," _forbidden "${higher}")
  set(_args -DKST_ROOT=${CMAKE_SOURCE_DIR} -DKST_DIR=${dir} -DKST_FORBIDDEN=${_forbidden} -DKST_STAMP=${_stamp})
  if(ARGN STREQUAL "SKIP_TESTS")
    list(APPEND _args -DKST_SKIP_TESTS=1)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} ${_args} -P "${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake"
                  RESULT_VARIABLE _result ERROR_VARIABLE _error)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "${_error}")
  endif()
  file(GLOB _files CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${dir}/*.cpp" "${CMAKE_SOURCE_DIR}/${dir}/*.h"
       "${CMAKE_SOURCE_DIR}/tests/*.h")
  add_custom_command(OUTPUT "${_stamp}"
                     COMMAND ${CMAKE_COMMAND} ${_args} -P "${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake"
                     DEPENDS ${_files} "${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake"
                     COMMENT "Checking the includes of ${dir}/"
                     VERBATIM)
  add_custom_target(check_includes_${_id} DEPENDS "${_stamp}")
  set_property(GLOBAL PROPERTY KST_INCLUDE_CHECK_${_id} check_includes_${_id})
endfunction()

# The platform's subfolders are layers too, inside its one library: the
# arguments list them bottom to top after the library and the platform's
# folder (whose own files lie below them all). A subfolder includes only the
# ones before it, so the class library never includes the desktop that
# drives it; the desktop installs itself through the hooks the lower ones
# offer. The platform's tests are one binary and may use the whole platform.
# Every subfolder must be listed.
function(kst_platform_layers library dir)
  file(GLOB _present LIST_DIRECTORIES true "${CMAKE_SOURCE_DIR}/${dir}/*")
  foreach(_path IN LISTS _present)
    get_filename_component(_name "${_path}" NAME)
    if(IS_DIRECTORY "${_path}" AND NOT _name IN_LIST ARGN)
      message(FATAL_ERROR "${dir}/${_name}/ has no place in the order of the platform's subfolders (CMakeLists.txt).")
    endif()
  endforeach()
  set(_layers "${dir}")
  foreach(_name IN LISTS ARGN)
    list(APPEND _layers "${dir}/${_name}")
  endforeach()
  list(LENGTH _layers _count)
  math(EXPR _last "${_count} - 1")
  foreach(_i RANGE 0 ${_last})
    list(GET _layers ${_i} _layer)
    set(_higher "")
    if(_i LESS _last)
      math(EXPR _next "${_i} + 1")
      list(SUBLIST _layers ${_next} -1 _higher)
    endif()
    _kst_check_includes("${_layer}" "${_higher}" SKIP_TESTS)
    string(MAKE_C_IDENTIFIER "${_layer}" _id)
    get_property(_check GLOBAL PROPERTY KST_INCLUDE_CHECK_${_id})
    if(_check)
      add_dependencies(${library} ${_check})
    endif()
  endforeach()
endfunction()

# The arguments list the module's layers bottom to top. A layer is one
# name=dir pair, or several joined by "+" that stand side by side (neither
# may use the other). Each folder with sources becomes a static library that
# links the libraries of the nearest layer below it that has any.
function(kst_module_layers)
  set(_all_dirs "")
  foreach(_layer IN LISTS ARGN)
    string(REPLACE "+" ";" _folders "${_layer}")
    foreach(_folder IN LISTS _folders)
      string(REPLACE "=" ";" _parts "${_folder}")
      list(GET _parts 1 _dir)
      list(APPEND _all_dirs "${_dir}")
    endforeach()
  endforeach()
  set(_below "")
  set(_seen 0)
  foreach(_layer IN LISTS ARGN)
    string(REPLACE "+" ";" _folders "${_layer}")
    list(LENGTH _folders _count)
    math(EXPR _seen "${_seen} + ${_count}")
    list(LENGTH _all_dirs _total)
    set(_higher "")
    if(_seen LESS _total)
      list(SUBLIST _all_dirs ${_seen} -1 _higher)
    endif()
    set(_made "")
    foreach(_folder IN LISTS _folders)
      string(REPLACE "=" ";" _parts "${_folder}")
      list(GET _parts 0 _name)
      list(GET _parts 1 _dir)
      set(_forbidden ${_higher})
      foreach(_other IN LISTS _folders)
        string(REPLACE "=" ";" _other_parts "${_other}")
        list(GET _other_parts 1 _other_dir)
        if(NOT _other_dir STREQUAL _dir)
          list(APPEND _forbidden "${_other_dir}")
        endif()
      endforeach()
      _kst_check_includes("${_dir}" "${_forbidden}")
      _kst_module_folder(${_name} ${_dir} "${_below}")
      if(TARGET ${_name})
        list(APPEND _made ${_name})
      endif()
    endforeach()
    if(_made)
      set(_below ${_made})
    endif()
  endforeach()
endfunction()

function(_kst_module_folder name dir below)
  _kst_sources(${dir} FALSE _src _tests)
  if(NOT _src)
    return()
  endif()
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC kstplatform)
  string(MAKE_C_IDENTIFIER "${dir}" _id)
  get_property(_check GLOBAL PROPERTY KST_INCLUDE_CHECK_${_id})
  if(_check)
    add_dependencies(${name} ${_check})
  endif()
  foreach(_lib IN LISTS below)
    if(_lib)
      target_link_libraries(${name} PUBLIC ${_lib})
    endif()
  endforeach()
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
  endif()
endfunction()

# The client stand-ins' libraries, for what drives the module against them
# (tests, the host shell, benchmarks, fuzz targets).
function(kst_client_libraries out)
  set(_clients "")
  foreach(_lib IN LISTS KST_CLIENT_LIBS)
    if(_lib)
      list(APPEND _clients ${_lib})
    endif()
  endforeach()
  set(${out} "${_clients}" PARENT_SCOPE)
endfunction()

function(kst_module_library name)
  # The folders' object files themselves make the library, so each unit is in
  # it exactly once, whether or not another unit of the library uses it.
  set(_objects "")
  kst_client_libraries(_clients)
  foreach(_lib IN LISTS KST_MODULE_FOLDERS)
    if(_lib)
      list(APPEND _objects "$<TARGET_OBJECTS:${_lib}>")
      get_property(_tests GLOBAL PROPERTY KST_TESTS_OF_${_lib})
      _kst_tests(${_lib} "${_tests}" ${_clients} OpenSSL::Crypto)
    endif()
  endforeach()
  add_library(${name} SHARED "${CMAKE_SOURCE_DIR}/cmake/empty.cpp" ${_objects})
  target_link_libraries(${name} PUBLIC kstplatform OpenSSL::Crypto Threads::Threads)
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
endfunction()

function(kst_client_folder name dir)
  _kst_sources(${dir} FALSE _src _tests)
  if(NOT _src)
    return()
  endif()
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC kstplatform OpenSSL::Crypto)
  # Every stand-in keeps its books (error texts, failures, calls, buffers)
  # through client/support.
  if(NOT name STREQUAL "client_support")
    target_link_libraries(${name} PUBLIC client_support)
  endif()
  set(KST_CLIENT_LIBS "${KST_CLIENT_LIBS};${name}" CACHE INTERNAL "")
  _kst_tests(${name} "${_tests}")
endfunction()
