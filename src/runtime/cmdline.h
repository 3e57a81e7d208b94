// Command-line texts: "@file" indirect arguments and splitting into an argument vector.
#pragma once

#include <string>
#include <vector>

// Joins arguments into one text: with two or more, each followed by a blank and enclosed in
// double quotes when it holds a blank, tab or line feed; a lone argv[0] that holds ".exe"
// (or ".EXE") gets the program path quoted and the rest after it.
std::string CmdLineJoin(const std::vector<std::string>& args);

// Expands indirect files, then splits. 0, -603 or -604 (reported through
// StartupReportError).
int CmdLineSplit(std::string text, std::vector<std::string>& args);

// Replaces each "@name" word by the file's content until no word-initial '@' is left; a
// first '@' inside a word ends expansion. 0, -603 or -604.
int CmdLineExpandIndirect(std::string& text);

// The file's content with tabs, line feeds and carriage returns turned into blanks.
// 0, -604 (cannot open) or -603.
int CmdLineReadIndirectFile(const std::string& name, std::string& content);

// Splits the text into arguments (quotes, doubled quotes). 0 or -603.
int CmdLineTokenize(std::string text, std::vector<std::string>& args);

// Bounds on expansion: a file that includes itself must not grow the text forever.
inline constexpr size_t kCmdLineMaxText = 1 << 20;
inline constexpr int kCmdLineMaxExpansions = 1000;
