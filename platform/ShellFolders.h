// The per-user folders that stand in for the shell's special folders.
#pragma once

#include <string>

// The per-user configuration folder: $XDG_CONFIG_HOME when it is set to an
// absolute path, else $HOME/.config (HOME from the password database when the
// variable is unset). Empty when neither can be found. Not created here.
std::string GetLocalAppDataFolder();

// The program's own per-user folder: GetLocalAppDataFolder() + "/ZQR",
// created (owner-only, 0700) with any missing parents. Empty when the base
// folder cannot be found. Existing folders are kept as they are.
std::string GetProgramUserFolder();
