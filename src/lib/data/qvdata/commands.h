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
// xml IN OUT --type 6|7: the data file as an XML data package
int QvDataXml(const std::vector<std::string>& args);
// ole-list FILE: each OLE object: where, linked or embedded, form, aspect, size, sub-stream
int QvDataOleList(const std::vector<std::string>& args);
// html-fields FILE [--form NAME]: the form's controls, name and type a line
int QvDataHtmlFields(const std::vector<std::string>& args);
// html-merge TEMPLATE PAIRS OUT [--form NAME] [--choices FILE]
int QvDataHtmlMerge(const std::vector<std::string>& args);
