// The subcommands of qvdata; each returns the program's exit status.
#pragma once

#include <string>
#include <vector>

// dump FILE: the tree, one node a line, indented by depth: type id, name, value, flags.
int QvDataDump(const std::vector<std::string>& args);
// convert IN OUT --type N [--structured]
int QvDataConvert(const std::vector<std::string>& args);
// export-cd IN OUT --delim C --quote C --max N
int QvDataExportCD(const std::vector<std::string>& args);
