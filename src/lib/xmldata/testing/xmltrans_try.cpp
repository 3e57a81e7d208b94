// xmltrans_try: runs the XML data import plug-in through its five C functions, as the
// print agent does, and prints what it gives. Not installed; for tests and by hand.
//
//   xmltrans_try [-plugin PATH] [-size N] memory KCI NAME=VALUE...
//       the run to memory: every line on standard output as delivered (pieces of at most
//       N - 1 bytes, default 1027), then, when the run or a read failed, each kept message
//       on standard error as "id severity date-time text"
//   xmltrans_try [-plugin PATH] file KCI NAME=VALUE...
//       the run to a file (the output setting, else standard output)
//   -repeat N   loads the plug-in, runs and unloads it N times in turn (the print agent
//               unloads it when its last translated stream closes), each run's output
//               after the last
//
// Exit status: 0 translated, 1 the run failed, 2 the plug-in could not be loaded or the
// arguments were wrong. The plug-in is loaded by absolute path: PATH, else
// ../lib/libqvxmltrans.so from the program's directory.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "port/paths.h"
#include "lib/xmldata/testing/xmltrans_plugin.h"
#include "port/shared_library.h"

namespace {

// Every kept message of the handle on standard error.
void PrintMessages(const XmlTransPlugin& p, void* handle) {
  unsigned id = 0, severity = 0, longest = 0;
  const unsigned count = p.getError(handle, -1, &id, &severity, &longest, nullptr, nullptr);
  std::vector<char> text(longest + 1);
  char when[QV_XMLTRANS_DATETIME_SIZE];
  for (unsigned i = 1; i <= count; ++i) {
    when[0] = '\0';
    text[0] = '\0';
    p.getError(handle, static_cast<int>(i), &id, &severity, nullptr, when, text.data());
    std::fprintf(stderr, "%u %u %s %s\n", id, severity, when, text.data());
  }
}

int MemoryRun(const XmlTransPlugin& p, std::vector<char*>& args, unsigned size) {
  void* handle = nullptr;
  int status = 1;
  if (p.toStream(static_cast<int>(args.size()), args.data(), &handle)) {
    std::vector<char> buffer(size);
    int r;
    while ((r = p.getStr(buffer.data(), size, handle)) == QV_XMLTRANS_LINE)
      std::fwrite(buffer.data(), 1, std::strlen(buffer.data()), stdout);
    status = r == QV_XMLTRANS_END ? 0 : 1;
  }
  if (status != 0) {
    if (handle) PrintMessages(p, handle);
    else std::fprintf(stderr, "no translator could be made\n");
  }
  p.free(handle);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::string plugin;
  unsigned size = 1027;
  unsigned long repeat = 1;
  int i = 1;
  for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
    if (std::strcmp(argv[i], "-plugin") == 0) plugin = argv[i + 1];
    else if (std::strcmp(argv[i], "-size") == 0) size = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
    else if (std::strcmp(argv[i], "-repeat") == 0) repeat = std::strtoul(argv[i + 1], nullptr, 10);
    else break;
  }
  if (i + 1 >= argc || (std::strcmp(argv[i], "memory") != 0 && std::strcmp(argv[i], "file") != 0)) {
    std::fprintf(stderr, "usage: %s [-plugin PATH] [-size N] memory|file KCI NAME=VALUE...\n", argv[0]);
    return 2;
  }
  const bool memory = std::strcmp(argv[i], "memory") == 0;
  if (plugin.empty()) plugin = port::ProgramDirectory() + "/../lib/libqvxmltrans.so";
  std::vector<char*> args(argv + i + 1, argv + argc);
  int status = 0;
  for (unsigned long run = 0; run < repeat && status == 0; ++run) {
    port::SharedLibrary library;
    std::string error;
    XmlTransPlugin p;
    if (!library.Open({plugin}, error) || !BindXmlTransPlugin(library, p, error)) {
      std::fprintf(stderr, "%s: %s\n", plugin.c_str(), error.c_str());
      return 2;
    }
    if (memory) status = MemoryRun(p, args, size);
    else status = p.toDat(static_cast<int>(args.size()), args.data()) ? 0 : 1;
    std::fflush(stdout);
  }
  return status;
}
