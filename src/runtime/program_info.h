// What every installed program answers before it starts anything: "--help" as its first
// argument prints its usage on standard output, "--version" one line with the program's
// name and the package's version; either exits 0 with nothing started, read or written.
// The common main answers for the programs on the common start-up (the usage there is the
// [Usage] section their INI file ships with, builtin_messages.h); a program with a main of
// its own calls AnswerHelpOrVersion first thing.
#pragma once

#include <concepts>
#include <cstdio>
#include <string>
#include <string_view>

#include "runtime/package_version.h"

// -1 when the first argument is neither; else the answer is printed and 0 returned. usage
// is called only for "--help".
template <std::invocable Usage>
int AnswerHelpOrVersion(int argc, char** argv, Usage usage) {
  if (argc < 2 || argv[1] == nullptr) return -1;
  const std::string_view arg = argv[1];
  if (arg == "--version") {
    std::string_view name = argv[0] != nullptr ? argv[0] : "";
    if (std::size_t slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    std::printf("%.*s (vorlane) %s\n", static_cast<int>(name.size()), name.data(), kPackageVersion);
  } else if (arg == "--help") {
    const std::string text(usage());
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (!text.empty() && text.back() != '\n') std::fputc('\n', stdout);
  } else {
    return -1;
  }
  std::fflush(stdout);
  return 0;
}

inline int AnswerHelpOrVersion(int argc, char** argv, std::string_view usage) {
  return AnswerHelpOrVersion(argc, argv, [usage] { return std::string(usage); });
}
