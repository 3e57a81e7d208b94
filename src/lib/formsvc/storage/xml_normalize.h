// XMLNormalize prepares an XML input for parsing: base64+gzip input is decoded on the fly,
// the stream reads with the encoding its declaration names, and on request bytes before
// the prolog are dropped, the declared encoding rewritten (optionally the whole document
// converted to UTF-8), or white space trimmed from text. Each rewrite makes an in-memory
// copy; output() is always the stream to read next, at its start.
#pragma once

#include <memory>

#include "lib/core/qvstring.h"
#include "lib/dom/qvdom_handles.h"
#include "lib/platform/memory_stream.h"
#include "lib/platform/stream_file.h"

class qvBase64GZipRead;

class XMLNormalize {
 public:
  enum qvTrimType : int { kTrimLeading = 0, kRemoveBlank = 2 };

  // Opens the file as text (it must exist) and owns the stream.
  XMLNormalize(const qvString& fileName, int noDecode);
  // Works on the caller's stream, which must outlive the normaliser.
  XMLNormalize(qvStreamFile& stream, int noDecode);
  // One owner per stream: copies would release it twice.
  XMLNormalize(const XMLNormalize&) = delete;
  XMLNormalize& operator=(const XMLNormalize&) = delete;
  ~XMLNormalize();

  qvStreamFile* output() const { return changed_ ? copy_.get() : input_; }
  int isChanged() const { return changed_; }

  void leftTrim();
  void normalizeCodePage(int toUtf8);
  void leftTrimPCData() { trimTreePrep(kTrimLeading); }
  void removeWhiteSpaceNodes() { trimTreePrep(kRemoveBlank); }

  // The prolog marks: the first place in buffer where one lies whole, else null.
  static const char* locateByteOrderMark(const char* buffer, unsigned length);

 private:
  void Start(int noDecode);
  static int isBase64Encoded(qvStreamFile* stream);
  static const qvBase64GZipRead& decoder();
  void setStreamEncoding();
  static int setStringEncoding(qvString& text, const qvString& encoding);
  static void trimTree(const qvDomNode& node, qvTrimType type);
  void trimTreePrep(qvTrimType type);
  // A new copy with the given converter (the input's when null) becomes the output.
  std::unique_ptr<qvMemoryStreamFile> NewCopy(const qvCharConverter* converter) const;
  void Install(std::unique_ptr<qvMemoryStreamFile> copy);

  qvStreamFile* input_;
  std::unique_ptr<qvMemoryStreamFile> copy_;
  int changed_ = 0;
  std::unique_ptr<qvStreamFile> owned_;
};
