# cs2_link_snippet(README OUT): writes to OUT the cmake block of README that follows its
# "<!-- link snippet" comment, so that the consumer is built with what the README tells
# an integrator, and a target or variable missing there fails the build.
function(cs2_link_snippet readme out)
  file(READ ${readme} text)
  string(FIND "${text}" "<!-- link snippet" marker)
  if(marker EQUAL -1)
    message(FATAL_ERROR "${readme} has no link snippet")
  endif()
  string(SUBSTRING "${text}" ${marker} -1 text)
  string(REGEX MATCH "```cmake\n(.*)" block "${text}")
  string(FIND "${CMAKE_MATCH_1}" "```" end)
  string(SUBSTRING "${CMAKE_MATCH_1}" 0 ${end} snippet)
  file(WRITE ${out} "${snippet}")
endfunction()
