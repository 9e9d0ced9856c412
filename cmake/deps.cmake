# SDL3 and Dear ImGui from scripts/deps.sh (passed in with `cmake -C OUT.cmake`): finds the
# static SDL3 and builds the `imgui` library. Both are required.
if(NOT QLM_IMGUI_DIR)
  message(FATAL_ERROR "SDL3 and Dear ImGui are missing: run scripts/deps.sh OUT.cmake and configure with -C OUT.cmake (scripts/build.sh does both)")
endif()
find_package(SDL3 CONFIG REQUIRED COMPONENTS SDL3-static)
if(NOT EXISTS ${QLM_IMGUI_DIR}/imgui.cpp OR NOT EXISTS ${QLM_IMGUI_DIR}/backends/imgui_impl_sdl3.cpp)
  message(FATAL_ERROR "QLM_IMGUI_DIR=${QLM_IMGUI_DIR} is not a Dear ImGui source tree with backends/: run scripts/deps.sh again")
endif()
add_library(imgui STATIC
  ${QLM_IMGUI_DIR}/imgui.cpp
  ${QLM_IMGUI_DIR}/imgui_draw.cpp
  ${QLM_IMGUI_DIR}/imgui_tables.cpp
  ${QLM_IMGUI_DIR}/imgui_widgets.cpp
  ${QLM_IMGUI_DIR}/backends/imgui_impl_sdl3.cpp
  ${QLM_IMGUI_DIR}/backends/imgui_impl_sdlrenderer3.cpp
  ${QLM_IMGUI_DIR}/backends/imgui_impl_sdlgpu3.cpp)
target_include_directories(imgui SYSTEM PUBLIC ${QLM_IMGUI_DIR} ${QLM_IMGUI_DIR}/backends)
target_link_libraries(imgui PUBLIC SDL3::SDL3-static)
# Third-party code: its warnings are not ours to fix.
target_compile_options(imgui PRIVATE -w)
# Dear ImGui's test-engine hooks are compiled in for every user alike; they run only while a
# context's TestEngineHookItems is set. Programs get the no-op hooks of imgui_test_hooks_off;
# the tests define recording ones in an object of their own, and a static library's member is
# linked only for a symbol still undefined, so theirs win.
target_compile_definitions(imgui PUBLIC IMGUI_ENABLE_TEST_ENGINE)
add_library(imgui_test_hooks_off STATIC ${CMAKE_CURRENT_LIST_DIR}/imgui_test_hooks_off.cpp)
target_link_libraries(imgui_test_hooks_off PRIVATE imgui)
target_link_libraries(imgui PUBLIC imgui_test_hooks_off)
