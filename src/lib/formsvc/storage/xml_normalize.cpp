// The normaliser's streams: opening, recognising base64+gzip input and finding the prolog.
//
// Prolog marks, tried in this order at each byte position (XML 1.0, Appendix F):
//
//   00 00 00 3C   "<" UCS-4 big-endian        FE FF         UTF-16 big-endian mark
//   3C 00 00 00   "<" UCS-4 little-endian     FF FE         UTF-16 little-endian mark
//   00 00 3C 00   "<" UCS-4 order 2143        00 3C 00 3F   "<?" UTF-16 big-endian
//   00 3C 00 00   "<" UCS-4 order 3412        3C 00 3F 00   "<?" UTF-16 little-endian
//                                             3C 3F 78 6D   "<?xm" ASCII-compatible
//                                             4C 6F A7 94   "<?xm" EBCDIC
//
// Input is read in 2,048-byte blocks; the last 3 bytes of a block are looked at again with
// the next, so a mark across the boundary is found.
#include "lib/formsvc/storage/xml_normalize.h"

#include <algorithm>
#include <cstring>

#include "lib/formsvc/storage/base64_gzip.h"
#include "lib/formsvc/storage/xml_normalize_scan.h"

namespace {

struct PrologMark {
  unsigned char bytes[4];
  unsigned length;
};

constexpr PrologMark kMarks[] = {
    {{0x00, 0x00, 0x00, 0x3C}, 4}, {{0x3C, 0x00, 0x00, 0x00}, 4}, {{0x00, 0x00, 0x3C, 0x00}, 4},
    {{0x00, 0x3C, 0x00, 0x00}, 4}, {{0xFE, 0xFF}, 2},             {{0xFF, 0xFE}, 2},
    {{0x00, 0x3C, 0x00, 0x3F}, 4}, {{0x3C, 0x00, 0x3F, 0x00}, 4}, {{0x3C, 0x3F, 0x78, 0x6D}, 4},
    {{0x4C, 0x6F, 0xA7, 0x94}, 4},
};

}  // namespace

namespace kivosvc {

PrologScan::PrologScan(qvStreamFile& stream) : stream_(stream) {}

bool PrologScan::Next() {
  const uint32_t keep = static_cast<uint32_t>(std::min<size_t>(bytes_.size(), kCarry));
  if (keep) std::memmove(bytes_.data(), bytes_.data() + bytes_.size() - keep, keep);
  start_ += bytes_.size() - keep;
  bytes_.resize(keep + kBlock);
  const uint32_t got = stream_.Read(bytes_.data() + keep, kBlock);
  bytes_.resize(keep + got);
  fresh_ = keep;
  return got > 0;
}

}  // namespace kivosvc

const char* XMLNormalize::locateByteOrderMark(const char* buffer, unsigned length) {
  const auto* b = reinterpret_cast<const unsigned char*>(buffer);
  for (unsigned at = 0; at < length; ++at) {
    for (const PrologMark& m : kMarks) {
      if (m.length <= length - at && std::memcmp(b + at, m.bytes, m.length) == 0) return buffer + at;
    }
  }
  return nullptr;
}

XMLNormalize::XMLNormalize(const qvString& fileName, int noDecode) : owned_(std::make_unique<qvStreamFile>()) {
  owned_->Open(fileName, qvFileMode::ReadText());
  input_ = owned_.get();
  Start(noDecode);
}

XMLNormalize::XMLNormalize(qvStreamFile& stream, int noDecode) : input_(&stream) { Start(noDecode); }

XMLNormalize::~XMLNormalize() = default;

void XMLNormalize::Start(int noDecode) {
  if (!noDecode && isBase64Encoded(input_)) input_->PushTransformer(decoder());
  setStreamEncoding();
  output()->Position(qvFilePosition());
}

// The prototype only: every stream pushes a clone of its own.
const qvBase64GZipRead& XMLNormalize::decoder() {
  static const qvBase64GZipRead prototype;
  return prototype;
}

int XMLNormalize::isBase64Encoded(qvStreamFile* stream) {
  kivosvc::PrologScan scan(*stream);
  int xml = 0;
  while (!xml && scan.Next()) {
    const unsigned char* fresh = scan.data() + scan.fresh();
    const size_t n = scan.size() - scan.fresh();
    const void* zero = std::memchr(fresh, 0, n);
    const size_t upTo = zero ? static_cast<size_t>(static_cast<const unsigned char*>(zero) - fresh) : n;
    xml = std::memchr(fresh, '<', upTo) != nullptr ||
          locateByteOrderMark(reinterpret_cast<const char*>(scan.data()), static_cast<unsigned>(scan.size())) != nullptr;
  }
  stream->Position(qvFilePosition());
  return !xml;
}

std::unique_ptr<qvMemoryStreamFile> XMLNormalize::NewCopy(const qvCharConverter* converter) const {
  auto copy = std::make_unique<qvMemoryStreamFile>();
  const qvCharConverter* with = converter ? converter : input_->CharConverter();
  if (with) copy->CharConverter(with);
  return copy;
}

void XMLNormalize::Install(std::unique_ptr<qvMemoryStreamFile> copy) {
  copy->Position(qvFilePosition());
  copy_ = std::move(copy);
  changed_ = 1;
  input_->Position(qvFilePosition());
}
