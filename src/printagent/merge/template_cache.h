// Template conversion: a form template ("kft") is turned into a compiled form by the
// outside converter, once per process; with [KftMdf] KftCacheDir set the result stays
// in the cache directory, stamped with the template's modification time.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The compiled form path for a "kft" path (converting it when needed); nothing for any
// other extension.
std::optional<std::string> ConvertTemplate(const std::string& path);
// Sets formPath and temporary; 0, -450 or the converter's failure.
int ConvertTemplateToMdf(const std::string& path, std::string& formPath, bool& temporary);
// The cache path of a template: relative form of the template path under cacheDir,
// with the extension "mdf", in its own folder for a library member. Empty when the
// result would leave the cache directory.
std::string MakeCachePath(const std::string& cacheDir, const std::string& templatePath, const std::string& member);
// Runs the converter: the configured command line is split into words first and each
// @P1./@P2. word replaced by one whole argument, so a path never becomes two arguments.
// 0, -1 (message -451) or the converter's non-zero status (message -452).
int RunTemplateConverter(const std::string& templatePath, const std::string& formPath);
// The argument vector of the converter.
std::vector<std::string> ConverterArguments(const std::string& commandLine, const std::string& templatePath,
                                            const std::string& formPath, const std::string& member);
// Job end: deletes the remembered temporary compiled forms when no cache is used, and
// forgets the memo.
void FreeTemplateMemo();
