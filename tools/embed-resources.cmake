# Script mode of ht_embed_resources (tools/resources.cmake): writes OUT, a
# C++ source holding the bytes of each entry of ENTRIES ("NAME:TYPE=path",
# separated by "|") and the function FUNCTION that registers them.
string(REPLACE "|" ";" entries "${ENTRIES}")
set(arrays "")
set(calls "")
set(i 0)
foreach(e IN LISTS entries)
  string(REGEX MATCH "^([^:]+):([^=]+)=(.*)$" _ "${e}")
  set(name ${CMAKE_MATCH_1})
  set(type ${CMAKE_MATCH_2})
  file(READ "${CMAKE_MATCH_3}" hex HEX)
  string(LENGTH "${hex}" len)
  math(EXPR size "${len} / 2")
  if(size EQUAL 0)
    string(APPEND calls "  RegisterResource(u\"${name}\", u\"${type}\", {});\n")
  else()
    # Sixteen bytes to a line.
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REPEAT "0x..," 16 line)
    string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
    string(APPEND arrays "const uint8_t kResource${i}[${size}] = {\n    ${bytes}};\n")
    string(APPEND calls
      "  RegisterResource(u\"${name}\", u\"${type}\", {kResource${i}, kResource${i} + ${size}});\n")
  endif()
  math(EXPR i "${i} + 1")
endforeach()
set(text "// Generated from the files listed for ${FUNCTION}: do not edit.
#include <cstdint>

#include \"framework/resources.h\"

namespace ht {

namespace {
${arrays}}  // namespace

void ${FUNCTION}();
void ${FUNCTION}() {
${calls}}

}  // namespace ht
")
file(WRITE "${OUT}" "${text}")
