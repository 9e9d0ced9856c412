# Generates the game's symbol tables from config/symbol_addrs.txt and config/overlays.txt:
#
# - game_symbols.cpp, the game view's data-symbol table: each data line
#   "name = 0xADDRESS; // size:0xSIZE readable:0xBYTES" becomes one entry whose native address
#   is the game library's variable of that name (declared by its game_data.h). The stand-in
#   and the translated game both compile it, each against its own game_data.h.
# - game_functions.cpp, the translated game's overlay descriptors and function tables: each
#   function line "name = 0xADDRESS; // function overlay:NAME" (NAME an overlay of
#   config/overlays.txt, or main for the executable) becomes one row of that overlay's table,
#   sorted by address. The stand-in keeps tables of its own.
#
# A line that is neither (nor empty, nor a comment), two functions of one overlay at one
# address or under one name, and data symbols that overlap stop the build.
#
# Tests run it as a script on files of their own:
#   cmake -DQLM_SYMBOLS_TXT=... -DQLM_OVERLAYS_TXT=... -DQLM_GENERATED_DIR=... -P game_symbols.cmake
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
  set(qlm_generated ${QLM_GENERATED_DIR})
  set(qlm_game_headers "")
else()
  set(QLM_SYMBOLS_TXT ${CMAKE_SOURCE_DIR}/config/symbol_addrs.txt)
  set(QLM_OVERLAYS_TXT ${CMAKE_SOURCE_DIR}/config/overlays.txt)
  set(qlm_generated ${CMAKE_BINARY_DIR}/generated)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QLM_SYMBOLS_TXT} ${QLM_OVERLAYS_TXT})
  # The game library's headers declare every function that a line names.
  file(GLOB qlm_game_headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/src/*/*.h)
  list(FILTER qlm_game_headers EXCLUDE REGEX "^src/standin/")
endif()
set(QLM_GAME_SYMBOLS_CPP ${qlm_generated}/game_symbols.cpp)
set(QLM_GAME_FUNCTIONS_CPP ${qlm_generated}/game_functions.cpp)

set(qlm_name "[A-Za-z_][A-Za-z_0-9]*")
set(qlm_hex "0x[0-9A-Fa-f]+")

# The overlays, in table order.
file(STRINGS ${QLM_OVERLAYS_TXT} qlm_overlay_lines)
set(qlm_overlays "")
foreach(line IN LISTS qlm_overlay_lines)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  if(NOT line MATCHES "^([A-Z][A-Z0-9_]*) ([12]) ([0-9]+)$")
    message(FATAL_ERROR "config/overlays.txt: cannot read the line: ${line}")
  endif()
  set(name ${CMAKE_MATCH_1})
  if(name IN_LIST qlm_overlays)
    message(FATAL_ERROR "config/overlays.txt: ${name} is listed twice")
  endif()
  list(APPEND qlm_overlays ${name})
  set(qlm_tier_${name} ${CMAKE_MATCH_2})
  set(qlm_file_${name} ${CMAKE_MATCH_3})
  set(qlm_rows_${name} "")
endforeach()
set(qlm_rows_main "")

# An address as 8 upper-case hexadecimal digits, so that text order is address order.
function(qlm_address_key hex out)
  math(EXPR value "${hex}" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${value}" 2 -1 digits)
  string(TOUPPER "${digits}" digits)
  string(LENGTH "${digits}" length)
  while(length LESS 8)
    string(PREPEND digits "0")
    math(EXPR length "${length} + 1")
  endwhile()
  set(${out} ${digits} PARENT_SCOPE)
endfunction()

file(STRINGS ${QLM_SYMBOLS_TXT} qlm_symbol_lines)
set(qlm_entries "")
set(qlm_count 0)
set(qlm_data_ranges "")
foreach(line IN LISTS qlm_symbol_lines)
  if(line STREQUAL "" OR line MATCHES "^//")
    continue()
  endif()
  if(line MATCHES "^(${qlm_name}) = (${qlm_hex}); // size:(${qlm_hex}) readable:(${qlm_hex})$")
    string(APPEND qlm_entries "    {${CMAKE_MATCH_2}, ${CMAKE_MATCH_3}, \"${CMAKE_MATCH_1}\", (void*)&${CMAKE_MATCH_1}, ${CMAKE_MATCH_4}},\n")
    math(EXPR qlm_count "${qlm_count} + 1")
    qlm_address_key(${CMAKE_MATCH_2} key)
    math(EXPR end "${CMAKE_MATCH_2} + ${CMAKE_MATCH_3}")
    list(APPEND qlm_data_ranges "${key}:${end}:${CMAKE_MATCH_1}")
  elseif(line MATCHES "^(${qlm_name}) = (${qlm_hex}); // function overlay:([A-Za-z0-9_]+)$")
    set(function ${CMAKE_MATCH_1})
    set(overlay ${CMAKE_MATCH_3})
    qlm_address_key(${CMAKE_MATCH_2} key)
    if(NOT overlay STREQUAL "main" AND NOT overlay IN_LIST qlm_overlays)
      message(FATAL_ERROR "config/symbol_addrs.txt: ${function}: no overlay ${overlay} in config/overlays.txt")
    endif()
    foreach(row IN LISTS qlm_rows_${overlay})
      string(REPLACE ":" ";" parts "${row}")
      list(GET parts 0 other_key)
      list(GET parts 1 other)
      if(other_key STREQUAL key)
        message(FATAL_ERROR "config/symbol_addrs.txt: ${function} and ${other} are both at 0x${key} in ${overlay}")
      endif()
      if(other STREQUAL function)
        message(FATAL_ERROR "config/symbol_addrs.txt: ${function} is listed twice in ${overlay}")
      endif()
    endforeach()
    list(APPEND qlm_rows_${overlay} "${key}:${function}")
  else()
    message(FATAL_ERROR "config/symbol_addrs.txt: cannot read the line: ${line}")
  endif()
endforeach()

# Data symbols in address order: each must end before the next begins.
list(SORT qlm_data_ranges)
set(previous_end 0)
set(previous "")
foreach(range IN LISTS qlm_data_ranges)
  string(REPLACE ":" ";" parts "${range}")
  list(GET parts 0 key)
  list(GET parts 1 end)
  list(GET parts 2 name)
  math(EXPR start "0x${key}")
  if(start LESS previous_end)
    message(FATAL_ERROR "config/symbol_addrs.txt: ${name} at 0x${key} overlaps ${previous}")
  endif()
  set(previous_end ${end})
  set(previous ${name})
endforeach()

file(CONFIGURE OUTPUT ${QLM_GAME_SYMBOLS_CPP} CONTENT
"// Generated from config/symbol_addrs.txt: the game's data symbols for the game view.
#include \"runtime/core/game_view.h\"
#include \"game_data.h\"

const game_symbol game_symbols[] = {
${qlm_entries}};
const uint32_t game_symbol_count = ${qlm_count};
" @ONLY)

# One overlay's table: its rows sorted by address, then the none pair.
function(qlm_function_table overlay out_text out_count)
  set(rows ${qlm_rows_${overlay}})
  list(SORT rows)
  set(text "")
  set(count 0)
  foreach(row IN LISTS rows)
    string(REPLACE ":" ";" parts "${row}")
    list(GET parts 0 key)
    list(GET parts 1 function)
    string(APPEND text "    {0x${key}, (void (*)())&${function}},\n")
    math(EXPR count "${count} + 1")
  endforeach()
  set(${out_text} "${text}" PARENT_SCOPE)
  set(${out_count} ${count} PARENT_SCOPE)
endfunction()

set(qlm_includes "")
foreach(header IN LISTS qlm_game_headers)
  string(APPEND qlm_includes "#include \"${header}\"\n")
endforeach()

qlm_function_table(main qlm_main_rows qlm_main_count)
set(qlm_tables "const host_fn main_functions[] = {\n${qlm_main_rows}    {0, nullptr},\n};\n")
set(qlm_bounds "")
set(qlm_descriptors "")
foreach(overlay IN LISTS qlm_overlays)
  string(TOLOWER ${overlay} lower)
  qlm_function_table(${overlay} rows count)
  set(table no_functions)
  if(count GREATER 0)
    set(table ${lower}_functions)
    string(APPEND qlm_tables "const host_fn ${lower}_functions[] = {\n${rows}    {0, nullptr},\n};\n")
  endif()
  string(APPEND qlm_bounds "GAME_SECTION_BOUNDS_OPTIONAL(${lower});\n")
  string(APPEND qlm_descriptors "    {${qlm_tier_${overlay}}, ${qlm_file_${overlay}}, \"${overlay}\", ${table}, ${count}, "
    "GAME_OPTIONAL_DATA_START(${lower}), GAME_OPTIONAL_DATA_END(${lower}), "
    "GAME_OPTIONAL_BSS_START(${lower}), GAME_OPTIONAL_BSS_END(${lower})},\n")
endforeach()
list(LENGTH qlm_overlays qlm_overlay_count)

file(CONFIGURE OUTPUT ${QLM_GAME_FUNCTIONS_CPP} CONTENT
"// Generated from config/overlays.txt and the function lines of config/symbol_addrs.txt: the
// translated game's overlay descriptors and function tables.
#include \"runtime/core/game_sections.h\"
#include \"runtime/core/overlay.h\"
${qlm_includes}
namespace {

const host_fn no_functions[] = {{0, nullptr}};
${qlm_tables}
} // namespace

GAME_SECTION_BOUNDS(main);
${qlm_bounds}
overlay_desc game_overlays[] = {
${qlm_descriptors}};
const uint32_t game_overlay_count = ${qlm_overlay_count};

const game_exe_sections game_exe = {GAME_DATA_START(main), GAME_DATA_END(main), GAME_BSS_START(main),
                                    GAME_BSS_END(main)};
const host_fn* game_exe_functions = main_functions;
uint32_t game_exe_function_count = ${qlm_main_count};
" @ONLY)
