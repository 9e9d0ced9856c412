# Writes OUT: one `PROVIDE(name = 0xADDRESS);` per global symbol that ELF defines in a
# section, from NM's listing of it. An overlay links the file as an implicit linker script, so
# its calls and loads reach the image's code and records at their addresses; PROVIDE leaves a
# name the overlay defines itself to the overlay.
execute_process(COMMAND ${NM} --defined-only --extern-only ${ELF} OUTPUT_VARIABLE listing
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} ${ELF} failed")
endif()
string(REGEX MATCHALL "[0-9a-f]+ [BbDdGgRrSsTtVvWw] [A-Za-z_.$][A-Za-z_0-9.$]*" lines "${listing}")
set(text "/* The global symbols of ${ELF}. */\n")
foreach(line IN LISTS lines)
  string(REGEX MATCH "([0-9a-f]+) . (.+)" match "${line}")
  string(LENGTH "${CMAKE_MATCH_1}" length)
  math(EXPR from "${length} - 8")
  string(SUBSTRING "${CMAKE_MATCH_1}" ${from} 8 address)
  string(APPEND text "PROVIDE(${CMAKE_MATCH_2} = 0x${address});\n")
endforeach()
file(WRITE ${OUT} "${text}")
