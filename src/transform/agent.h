// The agent's start-up and run: its settings ([Options], [Paths], [Special], [MBCS]),
// its command line "QvTrans [options] <input> <output> <definition>", and the run that
// loads the definition and writes one output file per split of the input.
#pragma once

#include <string>
#include <vector>

#include "transform/context.h"

// Reads the INI settings; 0 or 212.
int TransReadSettings(TransContext& c);
// Reads [Special] and installs the operator characters in the evaluator; 0 or 229.
int TransReadSpecial(TransContext& c);
// Scans the arguments after the program name; 0 or the first error (see the table in
// agent.cpp). positional receives the names in order.
int TransScanCommandLine(TransContext& c, const std::vector<std::string>& args, std::vector<std::string>& positional);
// The whole agent: settings, command line, banner, checks and the run; the result number.
int TransMain(TransContext& c);
int TransRun(TransContext& c, const std::string& input, const std::string& output, const std::string& definition);
// Logs message n (a file that cannot be opened, written or closed) with the file's name
// and the system's reason for error, and gives the result that says it was logged.
int TransFileFault(int n, const std::string& name, int error);
// ProgramMain's work: the result turned into the log line, the response file and the
// process status.
int TransProgramMain();
// Message 500's text with its "%s" conversions filled in order; any other conversion
// stays as text.
std::string TransFormatNames(std::string_view format, const std::vector<std::string>& names);
// The name of split output file n: directory, base name, n with digits digits, ".", extension.
std::string TransSplitName(const std::string& output, int n, int digits);
