# Generates the game view's data-symbol table from config/symbol_addrs.txt. Each line
# "name = 0xADDRESS; // size:0xSIZE readable:0xBYTES" becomes one entry whose native address
# is the game library's variable of that name (declared by its game_data.h).
set(QLM_SYMBOLS_TXT ${CMAKE_SOURCE_DIR}/config/symbol_addrs.txt)
set(QLM_GAME_SYMBOLS_CPP ${CMAKE_BINARY_DIR}/generated/game_symbols.cpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QLM_SYMBOLS_TXT})

file(STRINGS ${QLM_SYMBOLS_TXT} qlm_symbol_lines REGEX "^[A-Za-z_][A-Za-z_0-9]* = 0x")
set(qlm_entries "")
set(qlm_count 0)
foreach(line IN LISTS qlm_symbol_lines)
  if(NOT line MATCHES "^([A-Za-z_][A-Za-z_0-9]*) = (0x[0-9A-Fa-f]+); // size:(0x[0-9A-Fa-f]+) readable:(0x[0-9A-Fa-f]+)$")
    message(FATAL_ERROR "config/symbol_addrs.txt: cannot read the line: ${line}")
  endif()
  string(APPEND qlm_entries "    {${CMAKE_MATCH_2}, ${CMAKE_MATCH_3}, \"${CMAKE_MATCH_1}\", (void*)&${CMAKE_MATCH_1}, ${CMAKE_MATCH_4}},\n")
  math(EXPR qlm_count "${qlm_count} + 1")
endforeach()

file(CONFIGURE OUTPUT ${QLM_GAME_SYMBOLS_CPP} CONTENT
"// Generated from config/symbol_addrs.txt: the game's data symbols for the game view.
#include \"runtime/core/game_view.h\"
#include \"game_data.h\"

const game_symbol game_symbols[] = {
${qlm_entries}};
const uint32_t game_symbol_count = ${qlm_count};
" @ONLY)
