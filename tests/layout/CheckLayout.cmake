# The layout of every C++ file of the repository: formatted as .clang-format says (tables laid
# out by hand are marked "// clang-format off"), every quoted include named by its path from
# the including file's own folder or from an include root, never by a bare name that only an
# include path of some target finds, and no inside of a library included from outside it: the
# transport's src/ (host/serve/http/src/) only from host/serve/http/.
# Needs SOURCE_DIR and CLANG_FORMAT.
set(roots ${SOURCE_DIR} ${SOURCE_DIR}/platform ${SOURCE_DIR}/interfaces ${SOURCE_DIR}/proglibs ${SOURCE_DIR}/tests)
# Each library whose inside (FOLDER/src/) only its own folder includes.
set(closed_libraries host/serve/http)

file(GLOB_RECURSE candidates RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.c)
set(files)
foreach(file IN LISTS candidates)
  # Build trees (build/, build-asan/, ...) hold generated and fetched sources of others.
  if(NOT file MATCHES "^build")
    list(APPEND files ${file})
  endif()
endforeach()

execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror ${files}
  WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE formatted ERROR_VARIABLE differences)
set(faults)
if(NOT formatted EQUAL 0)
  string(REGEX MATCHALL "[^\n:]+:[0-9]+:[0-9]+: error: code should be clang-formatted" found "${differences}")
  list(TRANSFORM found REPLACE ":[0-9]+:[0-9]+: error: code should be clang-formatted" ": not laid out as .clang-format says")
  list(REMOVE_DUPLICATES found)
  list(APPEND faults ${found})
  if(NOT found)
    list(APPEND faults "${CLANG_FORMAT} failed: ${differences}")
  endif()
endif()

foreach(file IN LISTS files)
  file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^#include \"")
  get_filename_component(folder ${SOURCE_DIR}/${file} DIRECTORY)
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
    set(found OFF)
    foreach(root IN ITEMS ${folder} ${roots})
      if(EXISTS ${root}/${included})
        set(found ON)
        get_filename_component(resolved ${root}/${included} ABSOLUTE)
        file(RELATIVE_PATH target ${SOURCE_DIR} ${resolved})
        foreach(library IN LISTS closed_libraries)
          string(FIND "${target}" "${library}/src/" inside)
          string(FIND "${file}" "${library}/" own)
          if(inside EQUAL 0 AND NOT own EQUAL 0)
            list(APPEND faults "${file}: includes \"${included}\", the inside of ${library}, from outside it")
          endif()
        endforeach()
      endif()
    endforeach()
    if(NOT found)
      list(APPEND faults "${file}: \"${included}\" is found from neither its folder nor an include root")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " report)
  message(FATAL_ERROR "layout:\n  ${report}\n  (clang-format -i FILE lays a file out)")
endif()
