// The check that a form's path lies inside the configured form directory, by text where
// that gives port::IsInsideResolvedDir's answer. A job card names its form again for
// every record of an XML data file, and the path is resolved at every call (a link in it
// may change between two records): realpath answers that, and the answer, canonical as
// it is, is compared with the directory as text, without making paths of the two and
// comparing them name by name.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Whether a resolved directory is written as realpath writes a path: absolute, no empty,
// "." or ".." names, no separator at its end except as the root. Only such a directory
// is compared as text.
bool IsPlainResolvedDir(std::string_view dir);

// Whether resolved (as realpath gives it) is plainDir (IsPlainResolvedDir) or below it.
bool ResolvedTextInside(std::string_view resolved, std::string_view plainDir);

// The answer of port::IsInsideResolvedDir(path, resolvedDir), and with it whether the
// file exists; nothing where the text check does not apply (the path does not resolve,
// the directory is not plain), which the caller answers the general way.
struct FormPathCheck {
  bool inside = false;
  bool exists = false;
};
std::optional<FormPathCheck> CheckFormPathQuickly(const std::string& path, const std::filesystem::path& resolvedDir,
                                                  bool plainDir);
