// The PDF writer's input: the preparation file and the form resource file being read,
// each through a buffer of BufferSize bytes, or, for a preparation file that spilled to a
// temporary file, straight from mapped windows of it (prepWindow bytes each): the bytes
// are not copied from the page cache first, and one window at a time is mapped.
//
// Most of a preparation file is page content that goes to the PDF as it stands; only a
// few bytes need the scanner's eye ('!' may open a record, '/' a form XObject name, the
// parentheses of a string change how both are read). So the scanner takes the runs
// between those bytes, and record bodies, straight from the buffer a piece at a time,
// and reads byte by byte only around the bytes it examines. lastByte_ is the last byte
// taken either way (a body's line end decides whether one is added).
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "printagent/drivers/pdf_pass.h"
#include "runtime/log.h"

namespace pdf {

namespace {

#if defined(__SSE2__)
// Sixteen bytes compared at once (SSE2, which every x86-64 machine has): each lane's match
// is one bit of a mask, the lowest set bit the first match.
// The first match, or null with p moved to the last few bytes, too few for a step.
template <typename Match>
const uint8_t* FindFirst(const uint8_t*& p, const uint8_t* end, Match match) {
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(match(v)))) return p + std::countr_zero(mask);
  }
  return nullptr;
}

// The first "!", "/" or "(" in [p, end), or end: where a run of content outside strings
// stops.
const uint8_t* FindRunStop(const uint8_t* p, const uint8_t* end) {
  const __m128i bang = _mm_set1_epi8('!'), slash = _mm_set1_epi8('/'), open = _mm_set1_epi8('(');
  if (const uint8_t* hit = FindFirst(p, end, [&](__m128i v) {
        return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, bang), _mm_cmpeq_epi8(v, slash)), _mm_cmpeq_epi8(v, open));
      }))
    return hit;
  for (; p < end; ++p)
    if (*p == '!' || *p == '/' || *p == '(') return p;
  return end;
}

// The first b in [p, end), or end: for the short pieces between the scanner's stops (the
// text of a string, the argument of a record line) a call costs more than the search.
const uint8_t* FindShort(const uint8_t* p, const uint8_t* end, uint8_t b) {
  const __m128i wanted = _mm_set1_epi8(static_cast<char>(b));
  if (const uint8_t* hit = FindFirst(p, end, [&](__m128i v) { return _mm_cmpeq_epi8(v, wanted); })) return hit;
  for (; p < end; ++p)
    if (*p == b) return p;
  return end;
}
#else
const uint8_t* FindRunStop(const uint8_t* p, const uint8_t* end) {
  for (; p < end; ++p)
    if (*p == '!' || *p == '/' || *p == '(') return p;
  return end;
}

const uint8_t* FindShort(const uint8_t* p, const uint8_t* end, uint8_t b) {
  const void* q = std::memchr(p, b, static_cast<std::size_t>(end - p));
  return q ? static_cast<const uint8_t*>(q) : end;
}
#endif

// The two bytes after a "/" that Scan copies as they stand: no "!" (which may open a
// record) and not the start of a form XObject name.
bool IsPlainSlash(uint8_t a, uint8_t b) {
  return a != '!' && b != '!' && !((a == 'F' || a == 'f') && (b == 'M' || b == 'm'));
}

const uint8_t* FindByte(const uint8_t* p, const uint8_t* end, uint8_t b) {
  const void* q = std::memchr(p, b, static_cast<std::size_t>(end - p));
  return q ? static_cast<const uint8_t*>(q) : end;
}

}  // namespace

std::string_view PDFWriter::Buffered() {
  InputBuffer& in = *in_;
  if (in.pos >= in.len) {
    const bool form = in_ == &formIn_;
    std::FILE* f = form ? formStream_.get() : prep_.get();
    if (f == nullptr) return {};
    in.pos = 0;
    if (!form && prepWindows_) {
      const std::span<const uint8_t> window = prepWindows_->Next();
      in.data = window.data();
      in.len = window.size();
      if (!window.empty() || !prepWindows_->failed())
        return {reinterpret_cast<const char*>(in.data), in.len};
      // A window the system could not map or read: the rest is read from the file, which
      // says why it cannot be read, if it cannot.
      const auto offset = static_cast<off_t>(prepWindows_->offset());
      prepWindows_.reset();
      if (::fseeko(f, offset, SEEK_SET) != 0) {
        MsgReportInt(504, 32);
        return {};
      }
    }
    in.data = in.bytes.data();
    const std::size_t n = std::fread(in.bytes.data(), 1, in.bytes.size(), f);
    in.len = n;
    // A form resource file ends quietly, as its reader always has; the preparation file
    // says why it ended early.
    if (n == 0 && !form && !std::feof(f)) MsgReportInt(504, std::ferror(f) ? 32 : 0);
  }
  return {reinterpret_cast<const char*>(in.data) + in.pos, in.len - in.pos};
}

bool PDFWriter::ReadByteRefill(uint8_t& b) {
  if (pushedBack_ >= 0) {
    b = lastByte_ = static_cast<uint8_t>(pushedBack_);
    pushedBack_ = -1;
    return true;
  }
  const std::string_view bytes = Buffered();
  if (bytes.empty()) return false;
  b = static_cast<uint8_t>(bytes[0]);
  Consume(1);
  return true;
}

bool PDFWriter::CopyPlainRun(bool& inString, int& record) {
  record = 0;
  // A byte given back is read first, by ReadByte; the run waits for the next call.
  if (pushedBack_ >= 0) return true;
  const uint8_t* p = in_->data + in_->pos;
  const uint8_t* end = in_->data + in_->len;
  const uint8_t* q = p;
  if (egraMode_) {
    // Image data: only a "!" is looked at (strings do not count, so neither do their
    // parentheses).
    q = FindByte(p, end, '!');
  } else {
    // The parentheses of a string are content of the run; within a string only its
    // closing one matters, outside it a "!" or "/" ends the run (Scan reads them). A "/"
    // whose next two bytes are in the buffer and make neither a form name nor hold a "!"
    // is copied as Scan would copy it, all three bytes as they stand (a "(" as the third
    // opens a string), so the run goes on past the names of fonts and other resources.
    for (;;) {
      if (inString) {
        q = FindShort(q, end, ')');
        if (q == end) break;
        inString = false;
        ++q;
      }
      q = FindRunStop(q, end);
      if (q == end) break;
      if (*q == '(') {
        inString = true;
        ++q;
        continue;
      }
      if (*q == '!') {
        // A record line as the writers make it, "![" four letters "]", with the bytes
        // Scan would look at in the buffer: taken here as Scan would take it.
        if (end - q >= 8 && q[1] == '[' && q[6] == ']') record = RecordKindAt(q + 2);
        if (record != kRecFELD || !settings_.bookmarkFile.empty()) break;
        // A field record while there are no bookmarks does nothing but end the run: when
        // its whole line is in the buffer it is passed over here, as Scan, its handler and
        // the next Scan would pass it (the argument left empty, outside strings), and the
        // run goes on after it.
        const uint8_t* line = q + 7;
        const uint8_t* limit = line + std::min(static_cast<std::size_t>(end - line), kMaxArgument);
        const uint8_t* lf = FindShort(line, limit, '\n');
        if (lf == limit) break;
        if (q != p && !Write(std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(q - p))))
          return false;
        Consume(static_cast<std::size_t>(lf + 1 - p));
        arg_.clear();
        currentKind_ = kRecFELD;
        record = 0;
        p = q = lf + 1;
        continue;
      }
      if (end - q < 3 || !IsPlainSlash(q[1], q[2])) break;
      if (q[2] == '(') inString = true;
      q += 3;
    }
  }
  const auto n = static_cast<std::size_t>(q - p);
  const std::size_t taken = n + (record != 0 ? 7 : 0);
  if (taken == 0) return true;
  Consume(taken);
  return n == 0 || Write(std::string_view(reinterpret_cast<const char*>(p), n));
}

bool PDFWriter::ReadArgument(bool keep) {
  if (pushedBack_ < 0) {
    // The common case: the whole line is in the buffer.
    const uint8_t* p = in_->data + in_->pos;
    const uint8_t* end = p + std::min(in_->len - in_->pos, kMaxArgument);
    const uint8_t* lf = FindShort(p, end, '\n');
    if (lf != end) {
      const auto n = static_cast<std::size_t>(lf - p);
      arg_.clear();
      if (keep) arg_.append(reinterpret_cast<const char*>(p), n);
      Consume(n + 1);
      return true;
    }
  }
  return ReadArgumentPieces();
}

bool PDFWriter::ReadArgumentPieces() {
  arg_.clear();
  for (;;) {
    uint8_t b;
    if (pushedBack_ >= 0) {
      ReadByte(b);
      if (b == '\n') return true;
      arg_.push_back(static_cast<char>(b));
      continue;
    }
    const std::string_view bytes = Buffered();
    if (bytes.empty()) return false;
    const std::string_view look = bytes.substr(0, kMaxArgument - arg_.size());
    const std::size_t lf = look.find('\n');
    if (lf != std::string_view::npos) {
      arg_.append(look.substr(0, lf));
      Consume(lf + 1);
      return true;
    }
    arg_.append(look);
    Consume(look.size());
    if (arg_.size() == kMaxArgument) {
      // The rest of the line is content.
      std::fputs("Maximum command string size exceeded while building command!\n", stdout);
      return true;
    }
  }
}

bool PDFWriter::CopyBody(int64_t n) {
  const int64_t total = n;
  while (n > 0) {
    if (pushedBack_ >= 0) {
      uint8_t b;
      ReadByte(b);
      if (!PutByte(b)) return false;
      --n;
      continue;
    }
    const std::string_view bytes = Buffered();
    if (bytes.empty()) {
      MsgReportStr2(530, RecordKindName(currentKind_), Num(total).c_str());
      return false;
    }
    const std::string_view piece =
        bytes.substr(0, static_cast<std::size_t>(std::min(n, static_cast<int64_t>(bytes.size()))));
    Consume(piece.size());
    if (!Write(piece)) return false;
    n -= static_cast<int64_t>(piece.size());
  }
  return !failed_;
}

bool PDFWriter::SkipBody(int64_t n) {
  const int64_t total = n;
  if (n > 0 && pushedBack_ >= 0) {
    uint8_t b;
    ReadByte(b);
    --n;
  }
  while (n > 0) {
    const std::string_view bytes = Buffered();
    if (bytes.empty()) {
      MsgReportStr2(530, RecordKindName(currentKind_), Num(total).c_str());
      return false;
    }
    const std::size_t piece = static_cast<std::size_t>(std::min(n, static_cast<int64_t>(bytes.size())));
    Consume(piece);
    n -= static_cast<int64_t>(piece);
  }
  return true;
}

}  // namespace pdf
