# kalvor_embed_version(target): gives an executable its fixed version block
# (file and product version from the project version) in its own ELF section.
function(kalvor_embed_version target)
  # Filled in by the version-resource support; a no-op until then.
endfunction()
