# Named resources compiled into a binary: the files a program module would
# carry as its resources. ht_embed_resources(<target> FUNCTION <name>
# RESOURCES NAME:TYPE=path ...) generates, at build time, a source file with
# the bytes of every listed file and a function
#   void ht::<name>();
# that registers each of them (framework/resources.h) under its name and
# type. The unit or program that owns the resources declares the function
# and calls it from its start-up routine. Paths are relative to the source
# folder; names and types are letters, digits, "_", "-" and ".".
function(ht_embed_resources target)
  cmake_parse_arguments(R "" "FUNCTION" "RESOURCES" ${ARGN})
  if(NOT R_FUNCTION MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    message(FATAL_ERROR "ht_embed_resources(${target}): FUNCTION must be a C++ name")
  endif()
  set(entries)
  set(files)
  foreach(r IN LISTS R_RESOURCES)
    if(NOT r MATCHES "^([A-Za-z0-9_.-]+):([A-Za-z0-9_.-]+)=(.+)$")
      message(FATAL_ERROR "ht_embed_resources(${target}): \"${r}\" is not NAME:TYPE=path")
    endif()
    set(file ${CMAKE_MATCH_3})
    if(NOT IS_ABSOLUTE "${file}")
      set(file ${CMAKE_SOURCE_DIR}/${file})
    endif()
    if(NOT EXISTS "${file}")
      message(FATAL_ERROR "ht_embed_resources(${target}): no file ${file}")
    endif()
    list(APPEND entries "${CMAKE_MATCH_1}:${CMAKE_MATCH_2}=${file}")
    list(APPEND files ${file})
  endforeach()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/resources/${R_FUNCTION}.cpp)
  string(REPLACE ";" "|" packed "${entries}")
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} -DFUNCTION=${R_FUNCTION} "-DENTRIES=${packed}"
            -P ${CMAKE_SOURCE_DIR}/tools/embed-resources.cmake
    DEPENDS ${files} ${CMAKE_SOURCE_DIR}/tools/embed-resources.cmake
    COMMENT "Embedding the resources of ${R_FUNCTION}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
  target_link_libraries(${target} PRIVATE framework)
endfunction()
