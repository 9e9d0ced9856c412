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
  ${QLM_IMGUI_DIR}/imgui_demo.cpp
  ${QLM_IMGUI_DIR}/backends/imgui_impl_sdl3.cpp
  ${QLM_IMGUI_DIR}/backends/imgui_impl_sdlrenderer3.cpp
  ${QLM_IMGUI_DIR}/backends/imgui_impl_sdlgpu3.cpp)
target_include_directories(imgui SYSTEM PUBLIC ${QLM_IMGUI_DIR} ${QLM_IMGUI_DIR}/backends)
target_link_libraries(imgui PUBLIC SDL3::SDL3-static)
# Third-party code: its warnings are not ours to fix.
target_compile_options(imgui PRIVATE -w)
