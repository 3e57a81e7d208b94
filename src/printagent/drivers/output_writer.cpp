/*
 * Routes driver bytes to the job output or the PDF form resource file; a piece made in place tries
 * OutputRoom first, and on null is made in OutputScratch and passed to WriteOutput, which drops or
 * redirects it.
 */
#include "printagent/drivers/output_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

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

char* OutputRoom(std::size_t n) {
  if (Job().outputSuppressed != 0 || Drivers().pdfResourceSelected) return nullptr;
  return JobOutputRoom(n);
}

// Checks neither suppression nor the selection again, so call it only after OutputRoom gave a
// pointer.
void OutputCommit(std::size_t n) { JobOutputCommit(n); }

char* OutputScratch(std::size_t n) {
  static std::unique_ptr<char[]> room;
  static std::size_t size = 0;
  if (n > size) {
    // At least doubled, so that a run of growing pieces makes few buffers.
    size = std::max(n, 2 * size);
    // Earlier contents are not carried over; with size 100, a request for 120 makes 200, one for
    // 500 makes 500.
    room = std::make_unique_for_overwrite<char[]>(size);
  }
  return room.get();
}

int WriteOutputString(const char* text) {
  if (text == nullptr) return 0;
  return WriteOutput(text, std::strlen(text));
}

bool SelectPdfResourceFile(bool selected) {
  DriverState& d = Drivers();
  // Handed back so a caller can restore the selection it found.
  const bool previous = d.pdfResourceSelected;
  d.pdfResourceSelected = selected;
  return previous;
}

}  // namespace drivers
