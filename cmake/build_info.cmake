# The build constants: the release's version text and the commit id of the build,
# regenerated on every build so that a new commit never leaves a stale id behind.
set(QLM_BUILD_INFO_CPP ${CMAKE_BINARY_DIR}/generated/build_info.cpp)
add_custom_target(qlm_build_info
  BYPRODUCTS ${QLM_BUILD_INFO_CPP}
  COMMAND ${CMAKE_COMMAND} -DOUT=${QLM_BUILD_INFO_CPP} -DVERSION=${PROJECT_VERSION}
          -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/write_build_info.cmake
  COMMENT "build info")
