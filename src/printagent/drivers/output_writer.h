// The output writer: the one byte sink of every printer language driver.
//
// WriteOutput decides once per call where the bytes go:
//   1. null bytes or a count of 0             nothing, 0
//   2. the current page is suppressed          nothing, 0 (pages outside the print ranges)
//   3. the PDF form resource file is selected  that file; -99 when it is not open or a
//                                              write falls short
//   4. otherwise                               the job's output stream (output channel);
//                                              -99 when the destination failed
// The writer adds no buffering (the port writer and the stdio file of the resource file
// buffer); its one state is the scratch room of pieces made in place (OutputScratch).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace drivers {

int WriteOutput(const void* bytes, std::size_t n);
int WriteOutputString(const char* text);
inline int WriteOutputText(std::string_view text) { return WriteOutput(text.data(), text.size()); }

// Room for up to n bytes made in place straight in the job output's buffer, when
// WriteOutput would copy them there as they are (step 4, with room to spare); else null.
// OutputCommit(k) takes the first k bytes made there.
char* OutputRoom(std::size_t n);
void OutputCommit(std::size_t n);
// Room for n bytes of this process's own, kept from call to call: where a piece is made
// when OutputRoom has none, to be written with WriteOutput. Valid until the next call.
char* OutputScratch(std::size_t n);

// Writes the bytes make(at) puts at `at` (giving their end; at most room of them), made
// straight in the output's buffer when it has the room, else made aside and written: the
// same bytes reach the same place either way. make must write nothing itself.
template <class Make>
int WriteMadeOutput(std::size_t room, Make&& make) {
  if (char* at = OutputRoom(room); at != nullptr) {
    OutputCommit(static_cast<std::size_t>(make(at) - at));
    return 0;
  }
  char* at = OutputScratch(room);
  return WriteOutput(at, static_cast<std::size_t>(make(at) - at));
}

// Selects the PDF form resource file as the writer's target (true) or the job output
// (false); gives the previous selection.
bool SelectPdfResourceFile(bool selected);

}  // namespace drivers
