#include "printagent/merge/data_lines.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <optional>
#include <string_view>

#include "port/file.h"
#include "port/tempfile.h"
#include "printagent/merge/engine_utils.h"
#include "printagent/merge/im_stream.h"
#include "printagent/merge/jobstate.h"
#include "runtime/strutil.h"

namespace {

// Values collected before they are packed and written: 4096 base64 values make 3072
// bytes and 4096 hexadecimal digits 2048, so a full block always ends on a byte.
constexpr std::size_t kBlock = 4096;

enum class Encoding { Base64, Hex };

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Blanks the first occurrence of word (any case) and, when valueLength is not 0, the
// blanks after it and the value of that many characters behind them, which it gives back.
std::optional<std::string> TakeWord(std::string& options, std::string_view word, std::size_t valueLength) {
  const std::size_t at = Lower(options).find(word);
  if (at == std::string::npos) return std::nullopt;
  for (std::size_t i = at; i < at + word.size(); ++i) options[i] = ' ';
  if (valueLength == 0) return std::string();
  std::size_t v = at + word.size();
  while (v < options.size() && options[v] == ' ') ++v;
  const std::size_t n = std::min(valueLength, options.size() - v);
  std::string value = options.substr(v, n);
  for (std::size_t i = v; i < v + n; ++i) options[i] = ' ';
  return value;
}

// The image type becomes the temporary file's extension: only letters and digits, so that
// a type from the data cannot move the file out of the temporary directory.
std::string SafeType(const std::string& type) {
  std::string out;
  for (char c : type) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return out.empty() ? "tif" : out;
}

void DropLineEnd(std::string& line) {
  if (!line.empty() && line.back() == '\n') line.pop_back();
}

// The lines of one inline graphic up to its end line, into the decoder; the end line is
// read and dropped.
void DecodeBlock(Encoding encoding, DecodedFile* out, std::size_t n, DataStream* stream) {
  const char prefix = Job().active.prefixchar;
  std::string line;
  for (bool startsLine = stream->atLineStart; XmlDataGets(line, n, stream); startsLine = stream->atLineStart) {
    if (startsLine && line[0] == prefix && StrStartsNoCase(std::string_view(line).substr(1), kInlineGraphEnd)) return;
    DropLineEnd(line);
    if (encoding == Encoding::Hex) HexWrite(line.data(), 1, line.size(), out);
    else Base64Write(line.data(), 1, line.size(), out);
  }
}

}  // namespace

class DecodedFile {
 public:
  DecodedFile(Encoding encoding, port::File file) : encoding_(encoding), file_(std::move(file)) {}

  void Add(const char* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
      const int v = Value(static_cast<unsigned char>(text[i]));
      if (v < 0) continue;
      block_[fill_++] = static_cast<uint8_t>(v);
      if (fill_ == kBlock) Flush();
    }
  }

  int Close() {
    Flush();
    const bool ok = !failed_ && file_ && std::fflush(file_.get()) == 0 && !std::ferror(file_.get());
    file_ = port::File{};
    return ok ? 0 : -99;
  }

 private:
  int Value(int c) const {
    if (encoding_ == Encoding::Hex) {
      if (c >= '0' && c <= '9') return c - '0';
      c = std::tolower(c);
      return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    }
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  }

  // Packs the collected values into bytes (most significant bits first) and writes them;
  // bits that do not fill a byte are dropped, which only happens at the close.
  void Flush() {
    std::string bytes;
    if (encoding_ == Encoding::Hex) {
      for (std::size_t i = 0; i + 1 < fill_; i += 2) bytes += static_cast<char>(block_[i] << 4 | block_[i + 1]);
    } else {
      uint32_t bits = 0;
      int count = 0;
      for (std::size_t i = 0; i < fill_; ++i) {
        bits = bits << 6 | block_[i];
        count += 6;
        if (count >= 8) {
          count -= 8;
          bytes += static_cast<char>((bits >> count) & 0xFF);
        }
      }
    }
    fill_ = 0;
    if (!bytes.empty() && file_ && std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size())
      failed_ = true;
  }

  Encoding encoding_;
  port::File file_;
  std::array<uint8_t, kBlock> block_{};
  std::size_t fill_ = 0;
  bool failed_ = false;
};

namespace {

DecodedFilePtr OpenDecoder(Encoding encoding, const std::string& name, const char* mode) {
  port::File f = port::File::Open(name, mode != nullptr ? mode : "wb");
  if (!f) return nullptr;
  return DecodedFilePtr(new DecodedFile(encoding, std::move(f)));
}

}  // namespace

DecodedFilePtr Base64Open(const std::string& name, const char* mode) {
  return OpenDecoder(Encoding::Base64, name, mode);
}
DecodedFilePtr HexOpen(const std::string& name, const char* mode) {
  return OpenDecoder(Encoding::Hex, name, mode);
}
void DecodedFileDeleter::operator()(DecodedFile* file) const { delete file; }

std::size_t Base64Write(const char* text, std::size_t size, std::size_t count, DecodedFile* file) {
  if (file == nullptr || text == nullptr) return 0;
  file->Add(text, size * count);
  return count;
}
std::size_t HexWrite(const char* text, std::size_t size, std::size_t count, DecodedFile* file) {
  return Base64Write(text, size, count, file);  // the file knows its own encoding
}
int Base64Close(DecodedFilePtr file) { return file ? file->Close() : -99; }
int HexClose(DecodedFilePtr file) { return file ? file->Close() : -99; }

bool DataGets(std::string& line, std::size_t n, std::FILE* stream) {
  line.clear();
  if (stream == nullptr || n < 2) return false;
  const std::size_t most = n - 1;
  while (line.size() < most) {
#if defined(__GLIBC__)
    // The bytes the stream has read ahead are taken up to the line end at once: the same
    // bytes getc_unlocked gives one by one from the same pointers, without a call per byte.
    const char* from = stream->_IO_read_ptr;
    if (from < stream->_IO_read_end) {
      const std::size_t avail =
          std::min(static_cast<std::size_t>(stream->_IO_read_end - from), most - line.size());
      const void* lineEnd = std::memchr(from, '\n', avail);
      const std::size_t take = lineEnd != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lineEnd) - from) + 1 : avail;
      line.append(from, take);
      stream->_IO_read_ptr += take;
      if (lineEnd != nullptr) break;
      continue;
    }
#endif
    const int c = getc_unlocked(stream);
    if (c == EOF) break;
    line.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return !line.empty();
}

std::string_view DataReadAhead(std::size_t n, std::FILE* stream) {
#if defined(__GLIBC__)
  if (stream == nullptr || n < 2) return {};
  const char* from = stream->_IO_read_ptr;
  if (from >= stream->_IO_read_end) return {};
  return std::string_view(from, std::min(static_cast<std::size_t>(stream->_IO_read_end - from), n - 1));
#else
  (void)n;
  (void)stream;
  return {};
#endif
}

void DataSkipAhead(std::size_t size, std::FILE* stream) {
#if defined(__GLIBC__)
  stream->_IO_read_ptr += size;
#else
  (void)size;
  (void)stream;
#endif
}

bool ReadDataLine(std::string& line, std::size_t n, DataStream* stream) {
  if (stream == nullptr) return false;
  const bool startsLine = stream->atLineStart;
  if (!XmlDataGets(line, n, stream)) return false;
  const char prefix = Job().active.prefixchar;
  if (!startsLine || line[0] != prefix) return true;
  ReplaceDataLine(line, n);
  if (line.empty() || line[0] != prefix) return true;
  if (!StrStartsNoCase(std::string_view(line.data() + 1, line.size() - 1), kInlineGraphBegin)) return true;

  std::string options = line.substr(1 + kInlineGraphBegin.size());
  // The rest of a begin line longer than the buffer is options too, not encoded data.
  for (std::string piece; !stream->atLineStart && XmlDataGets(piece, n, stream);) options += piece;
  DropLineEnd(options);
  if (!options.empty() && options.back() == '\r') options.pop_back();
  const std::string encoding = TakeWord(options, "encoding", 3).value_or("b64");
  const std::string type = SafeType(TakeWord(options, "type", 3).value_or("tif"));
  TakeWord(options, "global", 0);

  std::optional<port::TempFile> temp = port::TempFile::Create("", "Qv", "." + type);
  const std::string name = temp ? temp->Keep() : std::string();
  if (!name.empty()) AddTempFile(name);
  const std::string lowered = Lower(encoding);
  if (lowered != "hex" && lowered != "b64") {
    line = "Unrecognized encoding format '" + encoding + "'\n";
    return true;
  }
  const Encoding kind = lowered == "hex" ? Encoding::Hex : Encoding::Base64;
  DecodedFilePtr out = name.empty() ? nullptr : OpenDecoder(kind, name, "wb");
  if (!out) {
    line = "Unable to create temporary file '" + name + "' for inline graphics\n";
    return true;
  }
  DecodeBlock(kind, out.get(), n, stream);
  out->Close();
  line = std::string(1, prefix) + "graph " + name + " type " + type + " " + options + "\n";
  return true;
}

bool DataReadRecord(std::string& line, std::size_t n, DataStream* stream) {
  const int length = Job().active.RecordFormat;
  if (length < 1) return ReadDataLine(line, n, stream);
  line.assign(n, '\0');
  const std::size_t got = XmlDataRead(line.data(), 1, n, stream);
  line.resize(got);
  return got > 0;
}
