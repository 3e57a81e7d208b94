// The registry stand-in: a file-backed key store with three roots.
//
//   root                  directory
//   HKEY_LOCAL_MACHINE    <StateDir()>/registry
//   HKEY_CURRENT_USER     $XDG_STATE_HOME/vorlane/registry, else ~/.local/state/vorlane/registry
//   HKEY_CLASSES_ROOT     the key SOFTWARE\Classes of HKEY_LOCAL_MACHINE, that is
//                         <StateDir()>/registry/SOFTWARE/Classes (where the classes the
//                         machine registers live)
//
// StateDir() is $QV_STATE_DIR, else /var/lib/vorlane as root or for an installed program
// (port/paths.h) when that directory exists, else $XDG_STATE_HOME/vorlane,
// else ~/.local/state/vorlane; so for an ordinary user without $QV_STATE_DIR the machine and
// the user share one store, as on a single-user install.
//
// A key "A\B\C" (either separator) is the directory <root>/A/B/C. Its sub-keys are its
// sub-directories; its values sit in the one file "@values" inside it, a value a line:
//
//   line                 meaning
//   <name>=dword:<n>     a 32-bit number, decimal
//   <name>=sz:<text>     a text (no line ends, no NUL)
//   =sz:<text>           the key's default value (the empty name), any type as above
//
// Lines end in LF (CR LF is read too); names hold no "=", CR or LF and are matched without
// regard to ASCII case, as key names are: a part of a key path that does not exist with its
// exact case is looked for once without regard to case, and a key made anew keeps the case
// it was given. Key paths of more than kRegistryMaxKeyPath characters, and parts that are
// empty, ".", "..", hold a control character, start with "@" (the store's own files) or are
// longer than 255 bytes, are refused (errno EINVAL or ENAMETOOLONG), so no key leaves its
// root. The empty key path is the root itself.
//
// Writers take the lock file "@lock" inside the key's directory, read the values, change
// them and write the whole file to a temporary file that is renamed over "@values", so
// readers see the old or the new values, never half of them.
//
// Keys written before keys became directories are one file <root>/A/B/C with the same
// lines (locked by "<key file>.lock" beside it). Such a key is still read; the first write
// to it, under that old lock, builds the new directory aside, swaps it in for the file in
// one rename and removes the old lock file.
//
// A key file that holds a line of another shape is reported, never rewritten: getters do
// not find such a line's value, writers refuse the key (errno EBADMSG) and
// RegistryLastError() names the file and line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace port {

enum class RegistryRoot { kLocalMachine, kCurrentUser, kClassesRoot };

enum class RegistryType { kDword, kSz };

// One value of a key, as enumerated.
struct RegistryValue {
  std::string name;  // "" for the default value
  RegistryType type = RegistryType::kSz;
  std::uint32_t dword = 0;  // for kDword
  std::string text;         // for kSz
  friend bool operator==(const RegistryValue&, const RegistryValue&) = default;
};

inline constexpr std::size_t kRegistryMaxKeyPath = 1024;

// The state directory of the install (see above).
std::string StateDir();

// The directory of a root's keys.
std::string RegistryRootDir(RegistryRoot root);

// The directory of a key, existing parts found without regard to case, or "" (errno set)
// when the key path is refused.
std::string RegistryKeyPath(RegistryRoot root, std::string_view key);

// True when the key exists (either layout).
bool RegistryKeyExists(RegistryRoot root, std::string_view key);

// Makes the key and every missing key above it. False, with errno saying why, when the path
// is refused or a directory cannot be made.
bool RegistryCreateKey(RegistryRoot root, std::string_view key);

// A value of the given type; nothing when the key or the value is missing, the value has
// another type, or its line is malformed. The empty name reads the default value.
std::optional<std::uint32_t> RegistryGetDword(RegistryRoot root, std::string_view key, std::string_view name);
std::optional<std::string> RegistryGetText(RegistryRoot root, std::string_view key, std::string_view name);

// Sets one value, making the key when missing and replacing a value of that name of any
// type. False, with errno saying why (EINVAL for a name or text the file cannot hold,
// EBADMSG for a malformed key file), when the key cannot be written.
bool RegistrySetDword(RegistryRoot root, std::string_view key, std::string_view name, std::uint32_t value);
bool RegistrySetText(RegistryRoot root, std::string_view key, std::string_view name, std::string_view text);

// The names of a key's sub-keys, sorted; nothing (errno ENOENT) when the key is missing.
std::optional<std::vector<std::string>> RegistrySubKeys(RegistryRoot root, std::string_view key);

// A key's values in the order of its file; nothing when the key is missing (ENOENT) or its
// file cannot be read or is malformed (EBADMSG).
std::optional<std::vector<RegistryValue>> RegistryValues(RegistryRoot root, std::string_view key);

// Removes one value. False with errno ENOENT when the key or the value does not exist, else
// as the setters.
bool RegistryDeleteValue(RegistryRoot root, std::string_view key, std::string_view name);

// Removes a key with its values and all its sub-keys. The key disappears in one rename, so
// no reader sees half of it. False with errno ENOENT when it does not exist, EINVAL for the
// root itself.
bool RegistryDeleteKey(RegistryRoot root, std::string_view key);

// What the last registry call of this thread that failed found wrong, with the file (and
// line) it concerns; "" after a call that succeeded.
const std::string& RegistryLastError();

// The calls of HKEY_LOCAL_MACHINE that the programs made before there were roots.
std::string RegistryKeyPath(std::string_view key);
std::optional<std::uint32_t> RegistryGetDword(std::string_view key, std::string_view name);
bool RegistrySetDword(std::string_view key, std::string_view name, std::uint32_t value);

}  // namespace port
