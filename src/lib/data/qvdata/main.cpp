// qvdata: a front end of the data services library, for sites and tests.
//
//   qvdata dump FILE
//   qvdata convert IN OUT --type N [--structured]
//                  type 4 keeps every record's commands where they stand and prints as
//                  the file read; type 1 puts ^eject between records; a line the type
//                  has no place for (^job outside type 4, a second form in types 2, 6
//                  and 7) is named and nothing is written; text types end every line
//                  with CR LF, whatever the input's line ends
//   qvdata export-cd IN OUT --delim C --quote C --max N
//   qvdata xml IN OUT --type 6|7
//   qvdata ole-list FILE
//   qvdata html-fields FILE [--form NAME]
//   qvdata html-merge TEMPLATE PAIRS OUT [--form NAME] [--choices FILE]
#include <cstdio>
#include <cstring>

#include "lib/data/qvdata/commands.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 1 ? 2 : argc), argv + argc);
  if (argc > 1 && std::strcmp(argv[1], "dump") == 0) return QvDataDump(args);
  if (argc > 1 && std::strcmp(argv[1], "convert") == 0) return QvDataConvert(args);
  if (argc > 1 && std::strcmp(argv[1], "export-cd") == 0) return QvDataExportCD(args);
  if (argc > 1 && std::strcmp(argv[1], "xml") == 0) return QvDataXml(args);
  if (argc > 1 && std::strcmp(argv[1], "ole-list") == 0) return QvDataOleList(args);
  if (argc > 1 && std::strcmp(argv[1], "html-fields") == 0) return QvDataHtmlFields(args);
  if (argc > 1 && std::strcmp(argv[1], "html-merge") == 0) return QvDataHtmlMerge(args);
  std::fprintf(stderr,
               "usage: qvdata dump FILE\n"
               "       qvdata convert IN OUT --type N [--structured]\n"
               "              (--type 4 prints as the file read; type 1 puts ^eject between records;\n"
               "               a line the type cannot hold, such as ^job outside type 4 or a second\n"
               "               form in types 2, 6 and 7, is named and nothing is written; types 1, 2,\n"
               "               4 and 5 end every line with CR LF, whatever the input's line ends)\n"
               "       qvdata export-cd IN OUT --delim C --quote C --max N\n"
               "       qvdata xml IN OUT --type 6|7\n"
               "       qvdata ole-list FILE\n"
               "       qvdata html-fields FILE [--form NAME]\n"
               "       qvdata html-merge TEMPLATE PAIRS OUT [--form NAME] [--choices FILE]\n");
  return 2;
}
