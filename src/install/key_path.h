// Key paths handed to the installation library: one leading backslash is dropped, the
// empty path and paths longer than port::kRegistryMaxKeyPath are refused. What is left is
// checked part by part by the registry itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace install {

std::optional<std::string> ParseKeyPath(std::string_view path);

// Joins a key path below a base key ("" for a root) with a backslash.
std::string JoinKeyPath(std::string_view base, std::string_view path);

}  // namespace install
