// qvdata: a front end of the data services library, for sites and tests.
//
//   qvdata dump FILE
//   qvdata convert IN OUT --type N [--structured]
//   qvdata export-cd IN OUT --delim C --quote C --max N
#include <cstdio>
#include <cstring>

#include "lib/data/qvdata/commands.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 1 ? 2 : argc), argv + argc);
  if (argc > 1 && std::strcmp(argv[1], "dump") == 0) return QvDataDump(args);
  if (argc > 1 && std::strcmp(argv[1], "convert") == 0) return QvDataConvert(args);
  if (argc > 1 && std::strcmp(argv[1], "export-cd") == 0) return QvDataExportCD(args);
  std::fprintf(stderr,
               "usage: qvdata dump FILE\n"
               "       qvdata convert IN OUT --type N [--structured]\n"
               "       qvdata export-cd IN OUT --delim C --quote C --max N\n");
  return 2;
}
