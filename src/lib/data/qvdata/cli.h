// What every qvdata subcommand shares: UTF-8 in and out, the run of a subcommand with its
// numbered errors printed, and the options of its arguments.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "lib/core/qvstring.h"

namespace qvDataCli {
std::string Utf8(const qvString& s);
// A value on one line: line feeds and backslashes escaped.
std::string OneLine(const qvString& s);
qvString FromUtf8(const std::string& s);
// 0 after work; 1 after a numbered error, printed as "qvdata: N: text" for each item.
int Run(const std::function<void()>& work);
// The value of "--name VALUE" among args; fallback when absent.
std::string Option(const std::vector<std::string>& args, const char* name, const std::string& fallback);
int HasFlag(const std::vector<std::string>& args, const char* name);
}  // namespace qvDataCli
