# Files compiled into a program: cs2_embed_files(OUTPUT FILE.cpp HEADER "x/Y.h" NAMESPACE ns
# BASE_DIR DIR FILES A B ...) makes FILE.cpp at build time, defining in namespace ns the table
# that HEADER declares,
#   const EmbeddedFile kEmbeddedFiles[] = {{"A", bytes of A}, ...}; (names relative to DIR)
#   const std::size_t kEmbeddedFileCount;
# and remakes it when a file changes. Nothing but CMake is needed: the files' bytes are
# written as hexadecimal numbers.
# Run as a script (cmake -DOUTPUT=... -DHEADER=... -DNAMESPACE=... -DBASE_DIR=... -DFILES=A|B
# -P this file), it writes FILE.cpp.

if(CMAKE_SCRIPT_MODE_FILE)
  string(REPLACE "|" ";" FILES "${FILES}")
  set(text "// Made by cmake/EmbedFiles.cmake from ${FILES}; do not edit.\n#include \"${HEADER}\"\n\n")
  string(APPEND text "namespace ${NAMESPACE} {\n\nnamespace {\n\n")
  set(index 0)
  set(rows "")
  foreach(name IN LISTS FILES)
    file(READ ${BASE_DIR}/${name} bytes HEX)
    string(LENGTH "${bytes}" digits)
    math(EXPR size "${digits} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
    # Never empty, so that every array has a size.
    string(APPEND text "const unsigned char kFile${index}[] = {${bytes}0x00};\n")
    string(APPEND rows "    {\"${name}\", {reinterpret_cast<const char*>(kFile${index}), ${size}}},\n")
    math(EXPR index "${index} + 1")
  endforeach()
  string(APPEND text "\n}  // namespace\n\nconst EmbeddedFile kEmbeddedFiles[] = {\n${rows}};\n")
  string(APPEND text "const std::size_t kEmbeddedFileCount = ${index};\n\n}  // namespace ${NAMESPACE}\n")
  file(WRITE ${OUTPUT}.new "${text}")
  file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
  file(REMOVE ${OUTPUT}.new)
  return()
endif()

set(CS2_EMBED_FILES_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(cs2_embed_files)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "OUTPUT;HEADER;NAMESPACE;BASE_DIR" "FILES")
  list(TRANSFORM arg_FILES PREPEND ${arg_BASE_DIR}/ OUTPUT_VARIABLE paths)
  list(JOIN arg_FILES "|" names)
  add_custom_command(OUTPUT ${arg_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${arg_OUTPUT} -DHEADER=${arg_HEADER} -DNAMESPACE=${arg_NAMESPACE}
            -DBASE_DIR=${arg_BASE_DIR} -DFILES=${names} -P ${CS2_EMBED_FILES_SCRIPT}
    DEPENDS ${paths} ${CS2_EMBED_FILES_SCRIPT}
    COMMENT "Compiling in ${arg_FILES}"
    VERBATIM)
endfunction()
