# Batched compiling of the engine's sources (HT_UNITY): each unit's files go
# into batch files of a few sources each, compiled in one compiler run, so
# the headers they share are parsed once per batch instead of once per file
# (under the sanitizers about half of a file's compile time).
#
# The batch files live in the build folder and include the sources by their
# path under Source/, so the compiler cache still serves one checkout's build
# from another's. A change to one source recompiles its batch.
#
# Files that cannot share a compiler run with the rest of their unit are
# compiled alone: those listed below, and files whose using-directives would
# reach the files after them (they are batched only with files that have the
# same directives).

set(HT_UNITY_BATCH_SIZE 8)

# Compiled alone: each defines a file-local name (a static or anonymous
# namespace function, constant or type) that another file of its unit
# defines too or names, so that in one compiler run the two would clash or,
# worse, a call could silently take the other file's overload. Found by
# listing every file-local name of each unit and the unit's files that
# define or use the same name. Spelling is not in the framework library at
# all (it has a library of its own).
set(HT_UNITY_ALONE
  framework/spelling.cpp
  base/format.cpp base/variant.cpp
  fhtsvg/svgdefs.cpp fhtsvg/svgpaint.cpp fhtsvg/svgshapes.cpp
  framework/bitmap.cpp framework/canvas.cpp framework/choicectrls.cpp framework/clipboard.cpp
  framework/controls.cpp framework/pathdata.cpp framework/printer.cpp
  frameworkgtk/gtkdialogs.cpp frameworkgtk/gtkime.cpp
  htcanvas/attributes.cpp htcanvas/canvas.cpp htcanvas/converters.cpp htcanvas/path.cpp htcanvas/pathdata.cpp
  htcanvasfmx/canvasfmx.cpp htcanvasfmx/fontfmx.cpp
  editor/hteditcontextitems/actionitems.cpp editor/hteditcontextitems/addimageform.cpp
  editor/hteditcontextitems/columnitems.cpp editor/hteditcontextitems/contextitems.cpp
  editor/hteditcontextitems/emojiitems.cpp editor/hteditcontextitems/insertitems.cpp
  editor/hteditcontextitems/spellitems.cpp editor/hteditcontextitems/styleitems.cpp
  htgif/gifbitmap.cpp
  htmarkdown/mdinline.cpp
  editor/htmatheditor/matheditor.cpp editor/htmatheditor/mathgalleries.cpp
  editor/htmathml/mathelement.cpp editor/htmathml/mathnode.cpp
  htmlcss/bordergetters.cpp htmlcss/csskeyframes.cpp htmlcss/cssprops.cpp htmlcss/cssrules.cpp
  htmlcss/cssselector.cpp htmlcss/csstokenizer.cpp htmlcss/stylegetters.cpp htmlcss/transforms.cpp
  htmldraw/interaction/docselection.cpp htmldraw/interaction/dragdrop.cpp htmldraw/interaction/hittest.cpp
  htmldraw/interaction/pointer.cpp htmldraw/interaction/selection.cpp htmldraw/interaction/touch.cpp
  htmldraw/layout/blockshift.cpp htmldraw/layout/documentlayout.cpp htmldraw/layout/flexlines.cpp
  htmldraw/layout/inline/linebreak.cpp htmldraw/layout/inline/lineplace.cpp
  htmldraw/layout/inline/linerun.cpp htmldraw/layout/inline/tabstops.cpp
  htmldraw/layout/inline/textelement.cpp htmldraw/layout/overflow.cpp htmldraw/paging/pagesection.cpp
  htmldraw/paging/paging.cpp htmldraw/paging/previewtemplates.cpp htmldraw/paint/backgrounds.cpp
  htmldraw/paint/borders.cpp htmldraw/paint/docpaint.cpp htmldraw/paint/linepaint.cpp
  htmldraw/paint/markers.cpp htmldraw/paint/paint.cpp htmldraw/paint/positionupdates.cpp
  htmldraw/replaced/imageelement.cpp htmldraw/table/tableedit.cpp htmldraw/table/tablelookup.cpp
  htmldraw/table/tablesizing.cpp
  editor/htmledit/blockformat.cpp editor/htmledit/caret.cpp editor/htmledit/deletion.cpp
  editor/htmledit/history.cpp editor/htmledit/htmlanalyzer.cpp editor/htmledit/keys.cpp
  editor/htmledit/lists.cpp editor/htmledit/selectiondelete.cpp editor/htmledit/typing.cpp
  htmlpars/nodeset.cpp htmlpars/nodetext.cpp htmlpars/parser.cpp htmlpars/serialize.cpp
  editor/htpreview/previewitems.cpp
  htrtf/docxconverter.cpp htrtf/rtfparser.cpp
  htscriptparse/debugview.cpp htscriptparse/expression.cpp htscriptparse/htlibrary.cpp
  htscriptparse/magic.cpp htscriptparse/nativeclass.cpp htscriptparse/scriptlib_helpers.cpp
  htscriptparse/scriptlib_io.cpp htscriptparse/scriptlib_sysutils.cpp htscriptparse/scriptlib_zip.cpp
  htscriptparse/scriptos.cpp
  htutils/colors.cpp htutils/faststring.cpp htutils/stringparser.cpp
  htxml/json.cpp htxml/xmlnode.cpp
)

# Replaces the sources in <var> (absolute paths under Source/) by batch
# files for <unit>, keeping the files that must stay alone.
function(ht_unity_sources var unit)
  set(batched)
  set(kept)
  set(keys)
  foreach(src IN LISTS ${var})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/Source ${src})
    if(rel MATCHES "^\\.\\./" OR rel IN_LIST HT_UNITY_ALONE)
      list(APPEND kept ${src})
      continue()
    endif()
    # Files with the same file-scope using-directives form a group.
    file(STRINGS ${src} directives REGEX "^using namespace ")
    string(MD5 key "${directives}")
    if(NOT key IN_LIST keys)
      list(APPEND keys ${key})
      set(group_${key})
    endif()
    list(APPEND group_${key} ${rel})
  endforeach()
  set(n 0)
  foreach(key IN LISTS keys)
    list(SORT group_${key})
    list(LENGTH group_${key} count)
    set(i 0)
    if(count EQUAL 1)
      # A batch of one would only rename the file.
      list(APPEND kept ${CMAKE_SOURCE_DIR}/Source/${group_${key}})
      continue()
    endif()
    while(i LESS count)
      math(EXPR n "${n} + 1")
      set(content "// Generated by CMake: one compiler run over these sources of ${unit}.\n")
      math(EXPR last "${i} + ${HT_UNITY_BATCH_SIZE} - 1")
      if(last GREATER_EQUAL count)
        math(EXPR last "${count} - 1")
      endif()
      foreach(j RANGE ${i} ${last})
        list(GET group_${key} ${j} rel)
        string(APPEND content "#include \"${rel}\"\n")
      endforeach()
      set(batch ${CMAKE_BINARY_DIR}/unity/${unit}/batch${n}.cpp)
      # Rewritten only when its list changes, so a reconfigure rebuilds nothing.
      file(CONFIGURE OUTPUT ${batch} CONTENT "${content}" @ONLY)
      list(APPEND kept ${batch})
      math(EXPR i "${last} + 1")
    endwhile()
  endforeach()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()

# Test files in batches too (a test file spends most of its compile time in
# the headers it shares with the rest of its unit). Which files may share a
# batch is decided when CMake runs, from the files themselves
# (tools/batch-tests.py, once for every unit), so a new test file needs no
# list: files that define a name another file uses stay apart. An edit of a
# test file re-runs that check. Without Python the tests compile one by one.
if(HT_UNITY AND HT_TESTS)
  find_program(HT_PYTHON python3)
  if(HT_PYTHON)
    file(GLOB_RECURSE _ht_test_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*.cpp)
    set(_ht_rels)
    foreach(src IN LISTS _ht_test_files)
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
      list(APPEND _ht_rels ${rel})
    endforeach()
    execute_process(
      COMMAND ${HT_PYTHON} ${CMAKE_SOURCE_DIR}/tools/batch-tests.py ${CMAKE_SOURCE_DIR}
        ${CMAKE_BINARY_DIR}/unity ${HT_UNITY_BATCH_SIZE} ${_ht_rels}
      OUTPUT_VARIABLE _ht_batched RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "Batching the test files failed")
    endif()
    string(REPLACE "\n" ";" _ht_batched "${_ht_batched}")
    foreach(line IN LISTS _ht_batched)
      if(line MATCHES "^([^=]+)=(.*)$")
        string(REPLACE "|" ";" HT_UNITY_TESTS_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
      endif()
    endforeach()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
      ${_ht_test_files} ${CMAKE_SOURCE_DIR}/tools/batch-tests.py)
  endif()
endif()

# Replaces the test files in <var> (those of tests/<unit>) by the unit's
# batches and lone files.
function(ht_unity_tests var unit)
  if(NOT DEFINED HT_UNITY_TESTS_${unit})
    return()
  endif()
  set(srcs)
  foreach(entry IN LISTS HT_UNITY_TESTS_${unit})
    if(IS_ABSOLUTE ${entry})
      # A batch includes its files by their path under the source root.
      set_source_files_properties(${entry} PROPERTIES INCLUDE_DIRECTORIES ${CMAKE_SOURCE_DIR})
      list(APPEND srcs ${entry})
    else()
      list(APPEND srcs ${CMAKE_SOURCE_DIR}/${entry})
    endif()
  endforeach()
  set(${var} ${srcs} PARENT_SCOPE)
endfunction()
