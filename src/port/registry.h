// The registry stand-in: a file-backed key store under $QV_STATE_DIR/registry/ (default
// /var/lib/vorlane as root, else $XDG_STATE_HOME/vorlane, else ~/.local/state/vorlane).
// A key "A\B\C" is the file registry/A/B/C; it holds one value a line:
//
//   line                 meaning
//   <name>=dword:<n>     a 32-bit number, decimal
//   <name>=sz:<text>     a text (no line ends)
//
// Writers take the lock file "<key file>.lock", read the key, change the one value and
// write the whole key to a temporary file that is renamed over it, so readers see the old
// or the new key, never half of one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace port {

std::string StateDir();
// The key file of a key, or "" when a part of the key would leave the registry ("..",
// empty parts).
std::string RegistryKeyPath(std::string_view key);
std::optional<std::uint32_t> RegistryGetDword(std::string_view key, std::string_view name);
// False, with errno saying why, when the key cannot be written.
bool RegistrySetDword(std::string_view key, std::string_view name, std::uint32_t value);

}  // namespace port
