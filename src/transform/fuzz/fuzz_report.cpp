// Reports come from applications: any bytes, read under fixed definitions of the three
// input kinds (the first byte chooses: a line-printer report with form-feed pages, split
// points, sections by text and by regular expression; a delimited file; a field-nominated
// file), must run to the end or stop with a result number, never crash or hang.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "runtime/expr.h"
#include "transform/context.h"
#include "transform/definition.h"
#include "transform/engine.h"
#include "transform/output.h"

namespace {

constexpr const char* kDefinitions[] = {
    "O ' N 0 N N Y M O\nF 'INVOICE' 1 20 -1\nS * INV 'INVOICE' 1 * 1 20\nS INV T '/^TOTAL +[0-9.]+$/' 1 *\n"
    "C 'EUR' 'E'\nE no INV 'No. ' 1 +0 +0 4 12 0 0 ''\nE body INV '' 1 +1 * 1 30 0 1 'END'\n"
    "E total T 'TOTAL' 1 +0 +0 6 20 0 0 ''\n"
    "#startscript head\n^job fuzz\n#endscript\n#startscript INV\n^field NO\n@no[1,-10].\n#for body\n@body[0,+20,2].\n#endfor\n"
    "#open x\n#endscript\n#startscript T\n#let sum = @(@Strip(@total.) * 2)\n@sum.\n#close x\n#endscript\n"
    "#startscript OPENx\n^page\n#endscript\n#startscript CLOSEx\n^eject\n#endscript\n",
    "O ' N 1 N N Y N C;\nE a\nE b\nE c\n#startscript *\n@a[1,-5].|@b.|@Replace(@c.,'x','y').\n#endscript\n",
    "O ' N 1 N N N N F\n#startscript *\n#endscript\n#startscript inv\n#for item\n@item.|@name[1,!8]\n#endfor\n#endscript\n",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string definition = kDefinitions[data[0] % 3];
  std::string report(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::FILE* d = fmemopen(const_cast<char*>(definition.data()), definition.size(), "r");
  std::FILE* in = report.empty() ? std::tmpfile() : fmemopen(report.data(), report.size(), "r");
  if (d == nullptr || in == nullptr) {
    if (d != nullptr) std::fclose(d);
    if (in != nullptr) std::fclose(in);
    return 0;
  }
  ExprResetOperatorChars();
  TransContext c;
  c.recordSize = 256;
  c.lookAhead = 5;
  if (TransLoadDefinition(c, d) == 0) {
    c.input = TransTextReader(in);
    for (int file = 0; file < 1000; ++file) {
      OutputSink sink;
      sink.OpenMemory();
      c.output = &sink;
      const int rc = TransRunLoop(c);
      c.output = nullptr;
      if (rc != -1) break;
    }
  }
  std::fclose(d);
  std::fclose(in);
  return 0;
}
