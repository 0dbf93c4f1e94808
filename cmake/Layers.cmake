# The layering, enforced by the compiler. The rule is docs/architecture.md's "The layer
# table", read here at configure time (the layering test reads the same table). Each
# folder of the table gets an include root of its own, build/<preset>/include/<name>/
# (platform_ui_qt for platform/ui/qt), that holds symbolic links to its own source folder
# and to those of every folder below it (its row, and their rows, down to platform/core).
# Its targets compile against that root alone, so including a header of a layer above,
# or beside, fails: "No such file".
#
# The root is private: a dependent's own root already holds everything below it, since
# each row is taken with the rows below it. tests/, bench/ and fuzz/ are the top and see
# the whole source tree.
#
#   planner_layer_includes(DIR...)  after the folders' add_subdirectory: gives every
#       target defined under each DIR (subfolders included) its folder's root, and checks
#       that it links nothing above it.
#   planner_top_includes(DIR...)    the same for tests/, bench/, fuzz/: the source root.

set(PLANNER_LAYER_DOC ${PROJECT_SOURCE_DIR}/docs/architecture.md)
set(PLANNER_INCLUDE_ROOTS ${PROJECT_BINARY_DIR}/include)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PLANNER_LAYER_DOC})

# A row's cell: "`platform/core`, `platform/data`" -> platform/core;platform/data.
function(planner_layer_cell cell out)
  string(REPLACE "`" "" cell "${cell}")
  string(REPLACE " " "" cell "${cell}")
  string(REPLACE "," ";" cell "${cell}")
  set(${out} "${cell}" PARENT_SCOPE)
endfunction()

# Reads the table: PLANNER_LAYER_FOLDERS, and PLANNER_LAYER_ROW_<folder> for each folder.
macro(planner_read_layer_table)
  file(READ ${PLANNER_LAYER_DOC} planner_doc)
  string(FIND "${planner_doc}" "\n### The layer table\n" planner_at)
  if(planner_at EQUAL -1)
    message(FATAL_ERROR "${PLANNER_LAYER_DOC} has no \"### The layer table\" section")
  endif()
  string(SUBSTRING "${planner_doc}" ${planner_at} -1 planner_doc)
  string(SUBSTRING "${planner_doc}" 1 -1 planner_doc)
  string(FIND "${planner_doc}" "\n#" planner_end)
  string(SUBSTRING "${planner_doc}" 0 ${planner_end} planner_doc)
  string(REGEX MATCHALL "[^\n]+" planner_lines "${planner_doc}")
  set(PLANNER_LAYER_FOLDERS)
  foreach(line IN LISTS planner_lines)
    if(line MATCHES "^\\| `([^`]+)` \\|([^|]*)\\|([^|]*)\\|$")
      set(folder ${CMAKE_MATCH_1})
      planner_layer_cell("${CMAKE_MATCH_2}" PLANNER_LAYER_ROW_${folder})
      list(APPEND PLANNER_LAYER_FOLDERS ${folder})
    endif()
  endforeach()
  if(NOT PLANNER_LAYER_FOLDERS)
    message(FATAL_ERROR "the layer table of ${PLANNER_LAYER_DOC} has no rows")
  endif()
endmacro()

# PLANNER_LAYER_BELOW_<folder>: every folder its row reaches, directly or through the
# rows below. A folder the table does not have, or a circle, stops the configuration.
function(planner_layer_below folder path out)
  if(DEFINED PLANNER_LAYER_BELOW_${folder})
    set(${out} ${PLANNER_LAYER_BELOW_${folder}} PARENT_SCOPE)
    return()
  endif()
  set(below)
  foreach(used IN LISTS PLANNER_LAYER_ROW_${folder})
    if(NOT used IN_LIST PLANNER_LAYER_FOLDERS)
      message(FATAL_ERROR "layer table: ${folder} names ${used}, which has no row")
    endif()
    if(used IN_LIST path OR used STREQUAL folder)
      message(FATAL_ERROR "layer table: a circle through ${path};${folder};${used}")
    endif()
    planner_layer_below(${used} "${path};${folder}" used_below)
    list(APPEND below ${used} ${used_below})
  endforeach()
  list(REMOVE_DUPLICATES below)
  list(SORT below)
  set(${out} ${below} PARENT_SCOPE)
endfunction()

# The table folders strictly inside `rel`.
function(planner_layers_inside rel out)
  set(inside)
  foreach(f IN LISTS PLANNER_LAYER_FOLDERS)
    string(FIND "${f}" "${rel}/" at)
    if(at EQUAL 0)
      list(APPEND inside ${f})
    endif()
  endforeach()
  set(${out} ${inside} PARENT_SCOPE)
endfunction()

# Links source folder `rel` into `root`. A folder with another layer's folder inside it
# (platform/ui holds platform/ui/qt, host holds host/planner) becomes a real folder of
# links to its entries, without that inner folder; any other is one link.
function(planner_link_folder root rel)
  planner_layers_inside(${rel} inside)
  if(NOT inside)
    get_filename_component(parent ${root}/${rel} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${rel} ${root}/${rel} SYMBOLIC)
    return()
  endif()
  file(MAKE_DIRECTORY ${root}/${rel})
  # An entry added later makes the build configure again, so the links follow.
  file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS
       RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${rel}/*)
  foreach(entry IN LISTS entries)
    if(entry IN_LIST PLANNER_LAYER_FOLDERS)
      continue()  # another layer's: linked where that layer is below
    endif()
    planner_layers_inside(${entry} entry_inside)
    if(entry_inside)
      planner_link_folder(${root} ${entry})
    else()
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${entry} ${root}/${entry} SYMBOLIC)
    endif()
  endforeach()
endfunction()

# The table folder a source folder belongs to: the longest it lies in.
function(planner_layer_of rel out)
  set(best)
  foreach(f IN LISTS PLANNER_LAYER_FOLDERS)
    string(LENGTH "${f}" n)
    string(LENGTH "${best}" best_n)
    string(FIND "${rel}/" "${f}/" at)
    if(at EQUAL 0 AND n GREATER best_n)
      set(best ${f})
    endif()
  endforeach()
  set(${out} ${best} PARENT_SCOPE)
endfunction()

# Every folder's root, made afresh at each configuration so a name taken off a row loses
# its link.
planner_read_layer_table()
file(REMOVE_RECURSE ${PLANNER_INCLUDE_ROOTS})
foreach(folder IN LISTS PLANNER_LAYER_FOLDERS)
  planner_layer_below(${folder} "" PLANNER_LAYER_BELOW_${folder})
  string(REPLACE "/" "_" name ${folder})
  set(PLANNER_LAYER_ROOT_${folder} ${PLANNER_INCLUDE_ROOTS}/${name})
  foreach(rel IN LISTS folder PLANNER_LAYER_BELOW_${folder})
    planner_link_folder(${PLANNER_LAYER_ROOT_${folder}} ${rel})
  endforeach()
endforeach()

# The targets defined in `dir` and every folder added under it.
function(planner_targets_under dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    planner_targets_under(${sub} sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(planner_compiled target out)
  get_target_property(type ${target} TYPE)
  if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

function(planner_layer_includes)
  foreach(dir IN LISTS ARGN)
    planner_targets_under(${PROJECT_SOURCE_DIR}/${dir} targets)
    foreach(target IN LISTS targets)
      planner_compiled(${target} compiled)
      if(NOT compiled)
        continue()
      endif()
      get_target_property(source_dir ${target} SOURCE_DIR)
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${source_dir})
      planner_layer_of("${rel}" folder)
      if(NOT folder)
        message(FATAL_ERROR "${target}: its folder ${rel} has no row in the layer table "
                            "of docs/architecture.md")
      endif()
      # The whole source tree as an include folder would undo the rule.
      foreach(property INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES)
        get_target_property(dirs ${target} ${property})
        foreach(d IN LISTS dirs)
          string(FIND "${d}/" "${PROJECT_SOURCE_DIR}/" at)
          if(at EQUAL 0)
            message(FATAL_ERROR "${target} (${folder}) has the source folder ${d} in its "
                                "${property}: a layer sees its include root only")
          endif()
        endforeach()
      endforeach()
      target_include_directories(${target} PRIVATE ${PLANNER_LAYER_ROOT_${folder}})
      # A link to a layer above would bring its code in all the same: refused too.
      get_target_property(links ${target} LINK_LIBRARIES)
      foreach(used IN LISTS links)
        if(NOT TARGET "${used}")
          continue()
        endif()
        get_target_property(imported ${used} IMPORTED)
        if(imported)
          continue()
        endif()
        get_target_property(used_dir ${used} SOURCE_DIR)
        file(RELATIVE_PATH used_rel ${PROJECT_SOURCE_DIR} ${used_dir})
        planner_layer_of("${used_rel}" used_folder)
        if(NOT used_folder STREQUAL folder AND NOT used_folder IN_LIST
           PLANNER_LAYER_BELOW_${folder})
          message(FATAL_ERROR "${target} (${folder}) links ${used} (${used_rel}), which is "
                              "not below it in the layer table of docs/architecture.md")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()

function(planner_top_includes)
  foreach(dir IN LISTS ARGN)
    planner_targets_under(${PROJECT_SOURCE_DIR}/${dir} targets)
    foreach(target IN LISTS targets)
      planner_compiled(${target} compiled)
      if(compiled)
        target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
      endif()
    endforeach()
  endforeach()
endfunction()
