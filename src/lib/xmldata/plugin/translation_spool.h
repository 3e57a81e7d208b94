// The translation of a run to memory, kept until the host has read it: the walk writes it
// whole before the host takes its first line (a record that fails late fails the run with
// nothing handed out), and it waits in a temporary file, not in memory, so that the
// process stays as small for a million records as for one.
//
// The file is made without a name (O_TMPFILE, mode 0600) in the temporary directory
// ($TMPDIR, else /tmp), where the print agent makes its own; a file system that cannot
// make such a file gets one from mkstemp whose name is removed at once. Either way no name
// is ever left behind, not even by a process that is killed; the file goes with the
// descriptor. The bytes are those the walk wrote, read back from the first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "lib/platform/stream_file.h"
#include "lib/xmldata/plugin/line_delivery.h"

class qvXMLTranslationSpool : public qvXMLLineSource {
 public:
  // 29253 with the directory and the system's reason when no file can be made there.
  qvXMLTranslationSpool();
  ~qvXMLTranslationSpool() override;
  qvXMLTranslationSpool(const qvXMLTranslationSpool&) = delete;
  qvXMLTranslationSpool& operator=(const qvXMLTranslationSpool&) = delete;

  // The stream the walk writes, open for writing as text (a newline is one line feed). A
  // write that fails (a full disk, the process's file size limit) raises 29254 with the
  // directory and the system's reason.
  qvStreamFile& Stream();
  // Writes out what is still buffered (29254 as above) and closes the stream; reading
  // starts at the first byte.
  void Finish();
  // Bytes written.
  uint64_t Length() const;
  // The next bytes, up to n; 0 at the end. 29255 when the file cannot be read.
  size_t Read(char* to, size_t n) override;

 private:
  struct State;
  class Store;
  std::shared_ptr<State> state_;
  std::unique_ptr<Store> store_;
  qvStreamFile stream_;
  uint64_t readAt_ = 0;
};
