# kalvor_ship_default_settings(target): puts the shipped default settings
# (res/kalvor.ini) beside the executable, named after its base name
# (<target's file name>.ini), where the settings code looks for its fallback.
function(kalvor_ship_default_settings target)
  set(source ${PROJECT_SOURCE_DIR}/res/kalvor.ini)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source}
            $<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>.ini
    VERBATIM)
  # Rebuild (and so copy again) when the shipped file changes.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${source})
endfunction()
