// The data files of a job as the data stream layer reads them: plain files, standard
// input, and XML data files, which the XML data import plug-in (libqvxmltrans.so,
// xml_trans_api.h) translates into field-nominated data, written whole into a temporary file
// without a name ($TMPDIR, else /tmp) before the first line is read. The reader above
// takes the lines of a translation as it takes those of a plain file.
//
// The plug-in is loaded by absolute path only, never from the loader's search path: from
// the program's directory, else lib/ beside it (the build tree's and an install's
// bin/ and lib/), else lib/ under the install root ($QV_HOME). It stays loaded while a
// translated stream is open and is unloaded when the last one closes, so the next XML
// file loads it again.
//
//   XmlDataOpen    a file that begins with "<?xml" (after a byte-order mark, in UTF-8 or
//                  UTF-16) is translated; any other file is read after its byte-order
//                  mark, a UTF-16 one or one with lone CR line ends from a UTF-8 copy
//                  with LF line ends (text_form.h); a stream that cannot seek (a FIFO) is
//                  read as it is, from its first byte
//   XmlDataGets    a line, or the next part of a long one (at most n - 1 bytes)
//   XmlDataRead    block reads: plain streams only (-285 for a translation)
//   XmlDataEof     a translation ends through XmlDataGets, never here
//   XmlDataClose   frees the translation (and the plug-in with the last one)
//
// Failures are reported here: -281 (the plug-in cannot be loaded: the last path tried and
// the loader's reason), -282 (it lacks a function), -283 (each of the plug-in's messages
// for a failed translation or read, control characters as blanks), -285. The caller
// reports the failed open in its own words.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "port/file.h"

// One open data stream.
struct DataStream {
  // A plain file's stdio buffer (64 KiB), declared first so that it outlives
  // the file it serves.
  std::unique_ptr<char[]> readBuffer;
  port::File owned;             // a plain file the stream closes
  std::FILE* file = nullptr;    // the plain stream (owned, or standard input); null for a translation
  void* translation = nullptr;  // the plug-in's handle of a translated stream
  bool atLineStart = true;      // the next line read begins a line (the last one ended with LF)
  // The symbol set the file's byte-order mark (or its UTF-16) says it is in: UTF-8, since a
  // UTF-16 file is read from a UTF-8 copy; -1 for a file without one.
  int impliedSymbolSet = -1;
  std::vector<char> buffer;     // a translation's lines are read into this, kept between reads
  // A translation's line read ahead into buffer (XmlTranslationAhead) and not all taken yet:
  // the plug-in's result for it and the bytes [aheadBegin, aheadEnd) still to give.
  bool aheadHeld = false;
  int aheadResult = 0;
  std::size_t aheadBegin = 0;
  std::size_t aheadEnd = 0;
};

void XmlDataClose(DataStream* stream);
struct DataStreamCloser {
  void operator()(DataStream* stream) const { XmlDataClose(stream); }
};
using DataStreamPtr = std::unique_ptr<DataStream, DataStreamCloser>;

// Opens name for reading (mode as fopen's); null when it cannot be opened or its
// translation failed.
DataStreamPtr XmlDataOpen(const std::string& name, const char* mode);
// The process's standard input as a data stream (never translated, never closed).
DataStreamPtr XmlDataStdin();
// The next line into line: up to and including its line feed, at most n - 1 bytes. False
// at the end of the data, or after a read error of a translation (reported). A plain
// stream's line is read here, inline, since the data reader asks for every line.
bool XmlTranslationGets(std::string& line, std::size_t n, DataStream* stream);
// A translation's next line (or piece of a long one) as XmlTranslationGets(n) would give it,
// read ahead into the stream's buffer and lent from there, not taken: the next
// XmlTranslationGets gives what XmlTranslationTake left of it. Callers read on with the
// same n. Empty at the end of the data or after a failed read, which that next read then
// meets (and reports) as it always would.
std::string_view XmlTranslationAhead(std::size_t n, DataStream* stream);
// Takes the first size bytes that XmlTranslationAhead lent.
void XmlTranslationTake(std::size_t size, DataStream* stream);
bool DataGets(std::string& line, std::size_t n, std::FILE* stream);  // data_lines.h
inline bool XmlDataGets(std::string& line, std::size_t n, DataStream* stream) {
  if (stream == nullptr || stream->translation != nullptr) return XmlTranslationGets(line, n, stream);
  const bool got = DataGets(line, n, stream->file);
  if (got) stream->atLineStart = line.back() == '\n';
  return got;
}
// fread on a plain stream; a translation reports -285 and gives 0.
std::size_t XmlDataRead(void* buffer, std::size_t size, std::size_t count, DataStream* stream);
bool XmlDataEof(const DataStream* stream);

// Reports the plug-in's messages for handle as -283 each, or -283 "Unknown" when it kept
// none.
void ReportXmlTransError(void* handle);

// The paths the plug-in is looked for at, in order.
std::vector<std::string> XmlTransLibraryPaths();
// Whether the plug-in is loaded now (tests).
bool XmlTransLibraryLoaded();
