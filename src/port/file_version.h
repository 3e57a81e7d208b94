// File versions: the version text the build writes into every program and shared library
// as an ELF note (owner "Vorlane", type 1; cmake/version_note.c.in has its layout), read
// back from the file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace port {

// The version text of an ELF file; nothing when it cannot be read, is not ELF, or carries
// no such note.
std::optional<std::string> FileVersion(const std::string& path);
// The same for bytes already read.
std::optional<std::string> FileVersionOfImage(std::string_view image);
// The running program's.
std::optional<std::string> OwnFileVersion();

}  // namespace port
