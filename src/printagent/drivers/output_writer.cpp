#include "printagent/drivers/output_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "printagent/drivers/driver_state.h"
#include "printagent/drivers/output_channel.h"
#include "printagent/merge/jobstate.h"
#include "runtime/log.h"

namespace drivers {

int WriteOutput(const void* bytes, std::size_t n) {
  if (bytes == nullptr || n == 0) return 0;
  if (Job().outputSuppressed != 0) return 0;
  DriverState& d = Drivers();
  if (d.pdfResourceSelected) return WritePdfFormResources(bytes, n);
  return JobOutputWrite(bytes, n) == 0 ? 0 : -99;
}

int WriteOutputString(const char* text) {
  if (text == nullptr) return 0;
  return WriteOutput(text, std::strlen(text));
}

bool SelectPdfResourceFile(bool selected) {
  DriverState& d = Drivers();
  const bool previous = d.pdfResourceSelected;
  d.pdfResourceSelected = selected;
  return previous;
}

}  // namespace drivers
