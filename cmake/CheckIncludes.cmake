# Run as a build step (cmake -P) for one folder: refuses an include that
# names a folder the folder may not use. A shared test header (tests/*.h) a
# file includes is read as part of that file, so a test header cannot carry
# a higher layer into a folder's tests. With KST_SKIP_TESTS the folder's
# *_test.cpp files are not read (the platform's tests are one binary that
# may use the whole platform).
#   -DKST_ROOT=<source dir> -DKST_DIR=<folder> -DKST_FORBIDDEN=<a,b,...>
#   -DKST_STAMP=<file written on success> [-DKST_SKIP_TESTS=1]
cmake_minimum_required(VERSION 3.25)

string(REPLACE "," ";" KST_FORBIDDEN "${KST_FORBIDDEN}")
set(_checked "")

# Reports the first forbidden include of `file`, following tests/*.h.
function(_kst_scan file origin)
  list(FIND _checked "${file}" _seen)
  if(NOT _seen EQUAL -1)
    return()
  endif()
  list(APPEND _checked "${file}")
  set(_checked "${_checked}" PARENT_SCOPE)
  file(STRINGS "${file}" _includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(_line IN LISTS _includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" _target "${_line}")
    foreach(_up IN LISTS KST_FORBIDDEN)
      if(_target MATCHES "^${_up}/")
        set(_via "")
        if(NOT file STREQUAL origin)
          set(_via " (through ${file})")
        endif()
        message(FATAL_ERROR "${origin}${_via}: #include \"${_target}\"\n"
                            "  ${KST_DIR}/ lies below ${_up}/ and may not include it.")
      endif()
    endforeach()
    if(_target MATCHES "^tests/[^/]*\\.h$" AND EXISTS "${KST_ROOT}/${_target}")
      _kst_scan("${KST_ROOT}/${_target}" "${origin}")
      set(_checked "${_checked}" PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

file(GLOB _files "${KST_ROOT}/${KST_DIR}/*.cpp" "${KST_ROOT}/${KST_DIR}/*.h")
if(KST_SKIP_TESTS)
  list(FILTER _files EXCLUDE REGEX "_test\\.cpp$")
endif()
foreach(_f IN LISTS _files)
  set(_checked "")
  _kst_scan("${_f}" "${_f}")
endforeach()
get_filename_component(_stamp_dir "${KST_STAMP}" DIRECTORY)
file(MAKE_DIRECTORY "${_stamp_dir}")
file(TOUCH "${KST_STAMP}")
