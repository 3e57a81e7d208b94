// Reading base64+gzip text. The outer text:
//
//   payload   a gzip file (RFC 1952) as zlib writes it: header 1F 8B 08 00 00 00 00 00 00 0B,
//             deflate data, CRC-32 and length trailer
//   blocks    the payload cut into 1,024-byte blocks (the last shorter), each encoded on its
//             own with the RFC 4648 alphabet and closed by its "=" fill
//   lines     LF after every 76 characters of a block's text and at its end; a full block
//             is 18 lines, the last ending in "=="
//
// Read leniently: CR LF line ends, lines of any length (base64 -w 0 included) and one
// block for the whole payload decode alike. Text that is base64 but not gzip reads as the
// decoded bytes. A damaged payload (truncated, bad check value) is an error, never an
// early end.
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "lib/core/encodings.h"
#include "lib/core/qvexception.h"
#include "lib/formsvc/storage/base64_gzip.h"
#include "lib/formsvc/storage/gzip_temp.h"
#include "lib/formsvc/storage/storage_ids.h"

namespace {

std::atomic<uint64_t> g_maxInflated{qvBase64GZipRead::kDefaultMaxInflated};

// Base64 characters are gathered without line breaks and decoded in whole groups, so a
// line of any length costs no more memory than a short one.
constexpr size_t kDecodeGroup = 16 * 1024;

class PieceDecoder {
 public:
  explicit PieceDecoder(kivosvc::GzipTemp& out) : out_(out) { text_.reserve(kDecodeGroup + 4); }

  void Take(const unsigned char* p, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
      const unsigned char c = p[i];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
      if (c == '=') {
        // The fill closes a block: what came before is decoded with it.
        if (!text_.empty()) {
          text_.push_back('=');
          Decode();
        }
        continue;
      }
      text_.push_back(static_cast<char>(c));
      if (text_.size() >= kDecodeGroup && text_.size() % 4 == 0) Decode();
    }
  }
  void End() {
    if (!text_.empty()) Decode();
  }

 private:
  void Decode() {
    bytes_.resize(Base64DecodeLength(static_cast<uint32_t>(text_.size())) + 3);
    uint32_t got = static_cast<uint32_t>(bytes_.size());
    Base64Decode(bytes_.data(), got, text_.data(), static_cast<uint32_t>(text_.size()));
    out_.Append(bytes_.data(), got);
    text_.clear();
  }

  kivosvc::GzipTemp& out_;
  std::string text_;
  std::vector<unsigned char> bytes_;
};

}  // namespace

struct qvBase64GZipRead::Work {
  kivosvc::GzipTemp file;
};

qvBase64GZipRead::qvBase64GZipRead() = default;
qvBase64GZipRead::qvBase64GZipRead(const qvBase64GZipRead& o) : qvStreamFileTransformer(o) {}
qvBase64GZipRead::~qvBase64GZipRead() = default;

uint64_t qvBase64GZipRead::MaxInflated() { return g_maxInflated.load(std::memory_order_relaxed); }
void qvBase64GZipRead::MaxInflated(uint64_t bytes) { g_maxInflated.store(bytes, std::memory_order_relaxed); }

void qvBase64GZipRead::Initialize(qvStreamFileTransformer* leader) {
  qvStreamFileTransformer::Initialize(leader);
  auto work = std::make_unique<Work>();
  PieceDecoder decoder(work->file);
  unsigned char text[BASE64BUFSIZE * 4];
  while (leader) {
    const uint32_t got = leader->Read(text, sizeof text);
    if (got == 0) break;
    decoder.Take(text, got);
  }
  decoder.End();
  work->file.Open("rb");
  work_ = std::move(work);
}

void qvBase64GZipRead::Finalize() {
  work_.reset();
  qvStreamFileTransformer::Finalize();
}

int qvBase64GZipRead::AtEof() const { return !work_ || gzeof(work_->file.handle()); }

qvFilePosition qvBase64GZipRead::GetPosition() {
  if (!work_) return qvFilePosition();
  return qvFilePosition(static_cast<int32_t>(gztell(work_->file.handle())), qvFilePosition::kStart);
}

void qvBase64GZipRead::SetPosition(const qvFilePosition& p) {
  if (!work_) return;
  const int whence = p.GetBase() == qvFilePosition::kCurrent ? SEEK_CUR : SEEK_SET;
  if (p.GetBase() == qvFilePosition::kEnd || gzseek(work_->file.handle(), p.GetOffset(), whence) < 0)
    work_->file.RaiseGzip();
}

uint32_t qvBase64GZipRead::Read(void* to, uint32_t n) {
  if (n == 0 || !work_) return 0;
  gzFile h = work_->file.handle();
  const int got = gzread(h, to, n);
  if (got < 0) work_->file.RaiseGzip();
  int code = Z_OK;
  gzerror(h, &code);
  // zlib answers a truncated payload with a short read and Z_BUF_ERROR, not with -1.
  if (code != Z_OK) work_->file.RaiseGzip();
  if (static_cast<uint64_t>(gztell(h)) > MaxInflated())
    QvExThrow(qvFormat(kivosvc::kInflatedTooLarge) << static_cast<unsigned long>(MaxInflated()));
  return static_cast<uint32_t>(got);
}
