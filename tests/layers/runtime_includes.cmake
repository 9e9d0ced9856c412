# Compiles one-line files with the runtime's include folders: a runtime header compiles, a
# header of any layer above the runtime, though it exists, is not found. Run by CTest with
#   -DCOMPILER=<c++ compiler> -DINCLUDES=<folders joined by |> -DSOURCE_DIR=<the project>
#   -DWORK=<scratch folder>
set(cases
  "runtime/core/hooks.h|compiles"
  "runtime/input/default_bindings.h|compiles"
  "port/hooks.h|not found"
  "port/crash_report.h|not found"
  "settings/paths.h|not found"
  "menu/widgets.h|not found"
  "src/main/game_main.h|not found"
  "launcher/update/curl.h|not found")

string(REPLACE "|" ";" folders "${INCLUDES}")
list(TRANSFORM folders PREPEND "-I")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(failed 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 header)
  list(GET case 1 expected)
  if(NOT EXISTS "${SOURCE_DIR}/${header}")
    message(SEND_ERROR "${header}: not in the project; the case shows nothing")
    continue()
  endif()
  file(WRITE "${WORK}/includes.cpp" "#include \"${header}\"\n")
  execute_process(COMMAND "${COMPILER}" -std=c++20 -fsyntax-only ${folders} "${WORK}/includes.cpp"
    RESULT_VARIABLE status ERROR_VARIABLE said OUTPUT_VARIABLE said_too)
  if(status EQUAL 0)
    set(got "compiles")
  # GCC and clang word a missing header differently.
  elseif(said MATCHES "${header}: No such file or directory" OR said MATCHES "'${header}' file not found")
    set(got "not found")
  else()
    set(got "fails otherwise: ${said}")
  endif()
  message(STATUS "${header}: ${got}")
  if(NOT got STREQUAL expected)
    message(SEND_ERROR "${header}: expected '${expected}', got '${got}'")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
