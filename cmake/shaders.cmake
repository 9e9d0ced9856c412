# The hardware renderer's shaders: each GLSL file under runtime/gpu_hw/shaders is compiled to
# SPIR-V with glslangValidator, checked with spirv-val, and embedded into the runtime as
#   extern const uint8_t shader_<file name with '.' as '_'>[]; and ..._size
# declared in the generated header gpu_shaders.h.
find_program(QLM_GLSLANG glslangValidator REQUIRED)
find_program(QLM_SPIRV_VAL spirv-val REQUIRED)

file(GLOB QLM_SHADER_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/runtime/gpu_hw/shaders/*.vert
  ${CMAKE_SOURCE_DIR}/runtime/gpu_hw/shaders/*.frag
  ${CMAKE_SOURCE_DIR}/runtime/gpu_hw/shaders/*.comp)
file(GLOB QLM_SHADER_INCLUDES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/runtime/gpu_hw/shaders/*.glsl)

set(QLM_SHADER_DIR ${CMAKE_BINARY_DIR}/generated/shaders)
file(MAKE_DIRECTORY ${QLM_SHADER_DIR})
set(QLM_SHADER_BLOBS "")
foreach(src ${QLM_SHADER_SOURCES})
  get_filename_component(name ${src} NAME)
  set(spv ${QLM_SHADER_DIR}/${name}.spv)
  add_custom_command(OUTPUT ${spv}
    COMMAND ${QLM_GLSLANG} -V --target-env vulkan1.0 --quiet -o ${spv} ${src}
    COMMAND ${QLM_SPIRV_VAL} --target-env vulkan1.0 ${spv}
    DEPENDS ${src} ${QLM_SHADER_INCLUDES}
    COMMENT "Compiling shader ${name}" VERBATIM)
  list(APPEND QLM_SHADER_BLOBS ${spv})
endforeach()

set(QLM_SHADERS_CPP ${CMAKE_BINARY_DIR}/generated/gpu_shaders.cpp)
set(QLM_SHADERS_H ${CMAKE_BINARY_DIR}/generated/gpu_shaders.h)
add_custom_command(OUTPUT ${QLM_SHADERS_CPP} ${QLM_SHADERS_H}
  COMMAND ${CMAKE_COMMAND} -DOUT_CPP=${QLM_SHADERS_CPP} -DOUT_H=${QLM_SHADERS_H}
          "-DBLOBS=${QLM_SHADER_BLOBS}" -P ${CMAKE_SOURCE_DIR}/cmake/embed_shaders.cmake
  DEPENDS ${QLM_SHADER_BLOBS} ${CMAKE_SOURCE_DIR}/cmake/embed_shaders.cmake
  COMMENT "Embedding shaders" VERBATIM)
add_custom_target(qlm_shaders DEPENDS ${QLM_SHADERS_CPP} ${QLM_SHADERS_H})
