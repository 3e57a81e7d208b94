// The run to a file writes its output whole or not at all.
#include "lib/xmldata/plugin/output_file.h"

#include <cstdio>

#include "lib/platform/atomic_output.h"
#include "lib/platform/stream_handle.h"

void qvXMLWriteOutputFile(const qvString& name, const qvXMLTranslateTo& translate) {
  qvAtomicOutput output(name);
  translate(output.Stream());
  output.Commit();
}

void qvXMLWriteStandardOutput(const qvXMLTranslateTo& translate) {
  qvStreamFile out;
  out.Attach(qvStreamVariant(qvStreamStdio(stdout)), qvString(u"stdout"), qvFileMode::WriteBinary());
  translate(out);
  out.Flush();
  out.Detach();
  std::fflush(stdout);
}
