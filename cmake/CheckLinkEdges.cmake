# Checks that every library's DEPS names exactly the project libraries whose headers it includes, so
# the build's link edges are the include graph. Run by ctest (link_edges_match_includes), or by hand:
#
#   cmake -DVM_LIBRARY_MAP=build/vm_library_map.cmake -DVM_SOURCE_DIR=. -P cmake/CheckLinkEdges.cmake
#
# VM_LIBRARY_MAP is written at configure time by vm_write_library_map: each vm_library's folder,
# sources and DEPS. Rules:
# - A header belongs to the library in its folder that compiles a source of the same name, otherwise
#   to the library with the most sources in that folder.
# - A library's own files are its sources and the headers that belong to it; their quoted includes are
#   looked up beside the file, then under src/, then under tools/ (the include folders in use).
# - Including another library's header needs that library in DEPS. A header of plain types (no source
#   of its own, no project includes, no function) carries no code: DEPS may name its library or not.
# - DEPS naming a project library none of whose headers is included is an error too.
# Dependencies outside the project (packages, generator expressions) are not checked.

cmake_minimum_required(VERSION 3.20)

if(NOT VM_LIBRARY_MAP OR NOT VM_SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DVM_LIBRARY_MAP=<build>/vm_library_map.cmake -DVM_SOURCE_DIR=<source> -P ${CMAKE_CURRENT_LIST_FILE}")
endif()
include(${VM_LIBRARY_MAP})
get_filename_component(VM_SOURCE_DIR "${VM_SOURCE_DIR}" ABSOLUTE)

# --- which library owns each header --------------------------------------------------------------
set(headers "")
foreach(lib IN LISTS VM_LIBRARIES)
  set(dir "${VM_LIBRARY_${lib}_DIR}")
  list(LENGTH VM_LIBRARY_${lib}_SOURCES count)
  file(GLOB dir_headers "${dir}/*.h")
  foreach(h IN LISTS dir_headers)
    get_filename_component(stem "${h}" NAME_WE)
    set(same_name FALSE)
    if("${dir}/${stem}.cpp" IN_LIST VM_LIBRARY_${lib}_SOURCES)
      set(same_name TRUE)
    endif()
    # Keep the better claim: a same-named source beats none, then more sources in the folder.
    if(DEFINED owner_of_${h})
      if(same_name_of_${h} OR (NOT same_name AND count LESS_EQUAL count_of_${h}))
        continue()
      endif()
    else()
      list(APPEND headers "${h}")
    endif()
    set(owner_of_${h} ${lib})
    set(same_name_of_${h} ${same_name})
    set(count_of_${h} ${count})
  endforeach()
endforeach()

# The quoted project includes of FILE, as absolute paths of files that exist.
function(project_includes file out)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  get_filename_component(here "${file}" DIRECTORY)
  set(found "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" name "${line}")
    foreach(base "${here}" "${VM_SOURCE_DIR}/src" "${VM_SOURCE_DIR}/tools")
      if(EXISTS "${base}/${name}")
        get_filename_component(path "${base}/${name}" ABSOLUTE)
        list(APPEND found "${path}")
        break()
      endif()
    endforeach()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Plain types: no source of its own, no project includes, nothing that looks like a function.
foreach(h IN LISTS headers)
  set(plain_${h} FALSE)
  if(NOT same_name_of_${h})
    project_includes("${h}" inner)
    file(READ "${h}" text)
    string(REGEX MATCH "\\)[^;{}]*[;{]" function_like "${text}")
    if(NOT inner AND NOT function_like)
      set(plain_${h} TRUE)
    endif()
  endif()
endforeach()

# --- each library's needed and allowed edges -------------------------------------------------------
set(problems "")
foreach(lib IN LISTS VM_LIBRARIES)
  set(own_files "")
  foreach(src IN LISTS VM_LIBRARY_${lib}_SOURCES)
    if(EXISTS "${src}")
      list(APPEND own_files "${src}")
    endif()
  endforeach()
  foreach(h IN LISTS headers)
    if(owner_of_${h} STREQUAL lib)
      list(APPEND own_files "${h}")
    endif()
  endforeach()

  set(needed "")
  set(allowed "")
  set(why "")
  foreach(file IN LISTS own_files)
    project_includes("${file}" included)
    foreach(h IN LISTS included)
      if(NOT DEFINED owner_of_${h})
        continue()
      endif()
      set(other ${owner_of_${h}})
      if(other STREQUAL lib)
        continue()
      endif()
      list(APPEND allowed ${other})
      if(NOT plain_${h})
        list(APPEND needed ${other})
        file(RELATIVE_PATH rf "${VM_SOURCE_DIR}" "${file}")
        file(RELATIVE_PATH rh "${VM_SOURCE_DIR}" "${h}")
        list(APPEND why_${lib}_${other} "${rf} includes ${rh}")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES needed)

  set(declared "")
  foreach(dep IN LISTS VM_LIBRARY_${lib}_DEPS)
    if(dep IN_LIST VM_LIBRARIES)
      list(APPEND declared ${dep})
    endif()
  endforeach()

  foreach(other IN LISTS needed)
    if(NOT other IN_LIST declared)
      list(GET why_${lib}_${other} 0 first)
      list(APPEND problems "${lib}: DEPS lacks ${other} (${first})")
    endif()
  endforeach()
  foreach(dep IN LISTS declared)
    if(NOT dep IN_LIST allowed)
      list(APPEND problems "${lib}: DEPS names ${dep}, but no file of ${lib} includes a header of it")
    endif()
  endforeach()
endforeach()

list(LENGTH VM_LIBRARIES library_count)
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "Link edges that do not match the includes:\n  ${text}")
endif()
message(STATUS "Link edges match the includes in all ${library_count} libraries.")
