/*
 * Tells the form of a text from its first bytes and rewrites it as UTF-8 with line feeds. Bytes
 * pass through the Normalizer in pieces: UTF-16 is decoded first, then lone CRs are replaced. Both
 * converters hold back what a piece leaves incomplete, so Finish has to be called once after the
 * last piece. One caller works on a stream and the other on a string, with the same steps.
 */
#include "runtime/text_form.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <unistd.h>

#include "port/tempfile.h"

TextHead SniffTextHead(std::string_view head) {
  TextHead t;
  // A place past the end gives 0x100, which no byte equals. With 0 instead, a short head such as
  // 3C 00 3F would pass for UTF-16.
  auto at = [&](std::size_t i) { return i < head.size() ? static_cast<unsigned char>(head[i]) : 0x100u; };
  if (at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) {
    t.encoding = TextEncoding::kUtf8;
    t.markLength = 3;
  } else if (at(0) == 0xFF && at(1) == 0xFE) {
    t.encoding = TextEncoding::kUtf16LE;
    t.markLength = 2;
  } else if (at(0) == 0xFE && at(1) == 0xFF) {
    t.encoding = TextEncoding::kUtf16BE;
    t.markLength = 2;
  } else if (at(0) == 0x3C && at(1) == 0 && at(2) == 0x3F && at(3) == 0) {
    t.encoding = TextEncoding::kUtf16LE;
  } else if (at(0) == 0 && at(1) == 0x3C && at(2) == 0 && at(3) == 0x3F) {
    t.encoding = TextEncoding::kUtf16BE;
  }
  // In UTF-16 a CR or LF is a unit whose other byte is 0; the 0 bytes do not matter here.
  const std::string_view text = head.substr(std::min(t.markLength, head.size()));
  t.crLines = text.find('\r') != std::string_view::npos && text.find('\n') == std::string_view::npos;
  return t;
}

const char* TextEncodingName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kUtf8: return "UTF-8";
    case TextEncoding::kUtf16LE: return "UTF-16LE";
    case TextEncoding::kUtf16BE: return "UTF-16BE";
    case TextEncoding::kBytes: break;
  }
  return "";
}

namespace {

// The lead byte tells the length, and each further byte carries six bits: U+00FC becomes C3 BC.
void PutUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

void Utf16Decoder::Unit(unsigned unit, std::string& out) {
  if (high_ != 0) {
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200, which is U+1F600.
      PutUtf8(0x10000 + ((high_ - 0xD800) << 10) + (unit - 0xDC00), out);
      high_ = 0;
      return;
    }
    // The waiting half stays alone and is replaced, but the present unit is still handled below,
    // as it may be a character or begin a new pair.
    PutUtf8(kReplacement, out);
    high_ = 0;
  }
  if (unit >= 0xD800 && unit <= 0xDBFF) high_ = unit;
  else if (unit >= 0xDC00 && unit <= 0xDFFF) PutUtf8(kReplacement, out);
  else PutUtf8(unit, out);
}

void Utf16Decoder::Feed(std::string_view bytes, std::string& out) {
  for (char ch : bytes) {
    const unsigned b = static_cast<unsigned char>(ch);
    if (oddByte_ < 0) {
      oddByte_ = static_cast<int>(b);
      continue;
    }
    const unsigned first = static_cast<unsigned>(oddByte_);
    oddByte_ = -1;
    // The bytes 3D D8 make D83D in little-endian order and 3DD8 in big-endian order.
    Unit(little_ ? (b << 8 | first) : (first << 8 | b), out);
  }
}

void Utf16Decoder::Finish(std::string& out) {
  // A waiting half and an odd byte together give one replacement character, not two.
  if (high_ != 0 || oddByte_ >= 0) PutUtf8(kReplacement, out);
  high_ = 0;
  oddByte_ = -1;
}

void CrLineEnds::Feed(std::string_view bytes, std::string& out) {
  for (char c : bytes) {
    if (pendingCr_) {
      // A CR is held until the next byte decides. Before LF it goes out as it is and the LF
      // follows below; before anything else, another CR included, it becomes LF.
      out += c == '\n' ? '\r' : '\n';
      pendingCr_ = false;
    }
    if (c == '\r') pendingCr_ = true;
    else out += c;
  }
}

void CrLineEnds::Finish(std::string& out) {
  if (pendingCr_) out += '\n';
  pendingCr_ = false;
}

namespace {

// The steps of NormalizedText and NormalizedTextCopy for one piece of the file.
class Normalizer {
 public:
  explicit Normalizer(const TextHead& head)
      : utf16_(IsUtf16(head.encoding)), crLines_(head.crLines), decoder_(head.encoding == TextEncoding::kUtf16LE) {}
  void Feed(std::string_view bytes, std::string& out) {
    // Line ends are handled after decoding, because in UTF-16 a CR is two bytes and 0D may also be
    // half of another character.
    if (!utf16_) return Lines(bytes, out);
    decoded_.clear();
    decoder_.Feed(bytes, decoded_);
    Lines(decoded_, out);
  }
  void Finish(std::string& out) {
    if (utf16_) {
      decoded_.clear();
      decoder_.Finish(decoded_);
      // The decoder's last output has to pass through the line step before that one finishes,
      // since it may follow a CR still held there.
      Lines(decoded_, out);
    }
    if (crLines_) cr_.Finish(out);
  }

 private:
  void Lines(std::string_view text, std::string& out) {
    if (crLines_) cr_.Feed(text, out);
    else out.append(text);
  }
  bool utf16_;
  bool crLines_;
  Utf16Decoder decoder_;
  CrLineEnds cr_;
  std::string decoded_;
};

// A temporary file without a name: made so where the file system allows it, else named and
// its name taken away at once.
std::optional<port::TempFile> UnnamedTemp() {
  if (std::optional<port::TempFile> t = port::TempFile::CreateUnnamed(port::TempDirectory(), "qvt")) return t;
  std::optional<port::TempFile> t = port::TempFile::Create(port::TempDirectory(), "qvt");
  // A file whose name cannot be removed is not handed out, so the result never has a name.
  if (t && !t->Unlink()) return std::nullopt;
  return t;
}

}  // namespace

std::FILE* NormalizedTextCopy(std::FILE* in, const TextHead& head) {
  std::optional<port::TempFile> temp = UnnamedTemp();
  if (!temp) return nullptr;
  // The stream gets its own descriptor, which fclose closes apart from the one temp holds.
  const int fd = ::dup(temp->fd());
  if (fd < 0) return nullptr;
  std::FILE* out = ::fdopen(fd, "w+b");
  if (out == nullptr) {
    // The close may change errno, which has to tell why fdopen failed.
    const int e = errno;
    ::close(fd);
    errno = e;
    return nullptr;
  }
  Normalizer normalizer(head);
  // The seek makes the result independent of where the caller left the stream, and skips the mark,
  // which the Normalizer would copy.
  std::fseek(in, static_cast<long>(head.markLength), SEEK_SET);
  char buffer[65536];
  std::string piece;
  bool ok = true;
  for (std::size_t n; ok && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
    piece.clear();
    normalizer.Feed(std::string_view(buffer, n), piece);
    ok = std::fwrite(piece.data(), 1, piece.size(), out) == piece.size();
  }
  piece.clear();
  normalizer.Finish(piece);
  // A read of 0 bytes ends the loop at the end and on an error alike, so ferror tells them apart.
  // The flush brings out a failed write, such as a full disk, while it can still be reported.
  ok = ok && !std::ferror(in) && std::fwrite(piece.data(), 1, piece.size(), out) == piece.size() &&
       std::fflush(out) == 0;
  if (!ok) {
    // Some failures may leave errno at 0; EIO then stands in, so that null comes with a reason.
    const int e = errno != 0 ? errno : EIO;
    std::fclose(out);
    errno = e;
    return nullptr;
  }
  std::rewind(out);
  return out;
}

std::string NormalizedText(std::string_view bytes) {
  const TextHead head = SniffTextHead(bytes);
  // Plain bytes without lone CRs need no change and are copied directly.
  if (head.encoding == TextEncoding::kBytes && !head.crLines) return std::string(bytes);
  Normalizer normalizer(head);
  std::string out;
  normalizer.Feed(bytes.substr(head.markLength), out);
  normalizer.Finish(out);
  return out;
}
