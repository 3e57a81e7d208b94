// Stream loaders: what a stream replaces its whole content by in one recorded change
// (qvTextStream::LoadText). qvTextLoadFile reads the body of a stream record (its layout
// is in stream_archive.cpp); qvTextLoadText copies a stretch of another stream.
#pragma once

#include "lib/richtext/stream_item.h"
#include "lib/richtext/text_posn.h"
#include "lib/textlayout/gfx_source.h"

class qvStreamFile;
class qvTextAttr;
class qvTextStream;

class qvTextLoader {
 public:
  virtual unsigned Count() = 0;
  // A new item, owned by the caller.
  virtual qvTextStrItem* Next() = 0;
  virtual unsigned MaxSize() = 0;
  virtual int AllowNewLines() = 0;

 protected:
  ~qvTextLoader() = default;
};

class qvTextLoadFile final : public qvTextLoader {
 public:
  // Reads the reserved number, the item count (checked against the bytes left), the
  // maximum size and allow-new-lines.
  qvTextLoadFile(qvStreamFile* f, const qvTextGfxSource& source);
  qvTextLoadFile(const qvTextLoadFile&) = delete;
  qvTextLoadFile& operator=(const qvTextLoadFile&) = delete;
  ~qvTextLoadFile();

  unsigned Count() override { return count_; }
  qvTextStrItem* Next() override;
  unsigned MaxSize() override { return maxSize_; }
  int AllowNewLines() override { return allowNewLines_; }

 private:
  qvStreamFile* file_;
  unsigned count_ = 0;
  qvTextGfxSource source_;
  // The attribute of the last attribute item delivered; one reference held.
  const qvTextAttr* lastAttr_ = nullptr;
  unsigned maxSize_ = 0;
  int allowNewLines_ = 1;
};

class qvTextLoadText final : public qvTextLoader {
 public:
  qvTextLoadText(const qvTextStream& source, const qvTextGfxSource& target);
  qvTextLoadText(const qvTextPosnBase& start, const qvTextPosnBase& end, const qvTextGfxSource& target);

  unsigned Count() override;
  qvTextStrItem* Next() override;
  unsigned MaxSize() override;
  int AllowNewLines() override;

 private:
  const qvTextStream* source_;
  unsigned startItem_ = 0, startOffset_ = 0;
  unsigned endItem_ = 0, endOffset_ = 0;
  qvTextGfxSource target_;
  const qvTextAttr* firstAttr_ = nullptr;
};
