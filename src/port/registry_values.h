// The values file of a registry key (the store's own format, used by registry.cpp only):
// one value a line, LF at the end (CR LF is read too), blank lines skipped.
//
//   line                 meaning
//   <name>=dword:<n>     a 32-bit number, decimal, 0 to 4294967295
//   <name>=sz:<text>     a text, to the end of the line (no CR, LF or NUL in it)
//
// <name> is empty for the key's default value and holds no "=", CR, LF or NUL. Any other
// line is malformed: the reader keeps the well-formed values and names the first malformed
// line, so that no writer rewrites (and loses) what it cannot read.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "port/registry.h"

namespace port {

struct RegistryValueFile {
  std::string file;                  // the file read, for messages
  std::vector<RegistryValue> values;  // its well-formed values, in file order
  std::size_t badLine = 0;           // the first malformed line (1-based), 0 when none
};

// Names are equal without regard to ASCII case.
bool RegistrySameName(std::string_view a, std::string_view b);
// Whether a name or a text can stand in a values file.
bool RegistryNameFits(std::string_view name);
bool RegistryTextFits(std::string_view text);

// Parses a values file's text.
RegistryValueFile ParseRegistryValues(std::string_view text);
// The lines for the values.
std::string FormatRegistryValues(const std::vector<RegistryValue>& values);

// Reads the values file; nothing (errno set, error naming the file) when it cannot be read.
std::optional<RegistryValueFile> ReadRegistryValues(const std::string& file, std::string& error);
// Writes the values file whole (temporary file, sync, rename). False with errno and error.
bool WriteRegistryValues(const std::string& file, const std::vector<RegistryValue>& values, std::string& error);

}  // namespace port
