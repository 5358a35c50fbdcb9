# kalvor_embed_version(target): gives an executable its fixed version block
# (file and product version from the project version) in its own ELF section,
# where GetFileVersion finds it.
function(kalvor_embed_version target)
  set(major ${PROJECT_VERSION_MAJOR})
  set(minor ${PROJECT_VERSION_MINOR})
  set(patch ${PROJECT_VERSION_PATCH})
  set(tweak ${PROJECT_VERSION_TWEAK})
  foreach(part major minor patch tweak)
    if("${${part}}" STREQUAL "")
      set(${part} 0)
    endif()
  endforeach()
  math(EXPR ms "(${major} << 16) | ${minor}" OUTPUT_FORMAT HEXADECIMAL)
  math(EXPR ls "(${patch} << 16) | ${tweak}" OUTPUT_FORMAT HEXADECIMAL)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_block.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT
"// Generated: the version block of ${target} (${major}.${minor}.${patch}.${tweak}).
namespace {
// signature, structure version, file MS/LS, product MS/LS, flags mask, flags,
// OS, type (application), subtype, date MS/LS.
__attribute__((section(\".kalvor_version\"), used, aligned(4)))
const unsigned int kVersionBlock[13] = {
    0xFEEF04BDu, 0x00010000u, ${ms}u, ${ls}u, ${ms}u, ${ls}u, 0x3Fu, 0u, 0u, 1u, 0u, 0u, 0u};
}  // namespace
" @ONLY)
  target_sources(${target} PRIVATE ${source})
endfunction()
