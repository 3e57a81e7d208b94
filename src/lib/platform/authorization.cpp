// Signatures: qvAuthorization and the manager's signing and checking. The data a provider
// other than id 2 signs with begins with a header of four variable-length numbers (the
// stream file's encodings): provider id (unsigned), major and minor version (signed),
// signature type (unsigned); the provider's own bytes follow.
#include <cstring>

#include "lib/core/charconv.h"
#include "lib/core/encodings.h"
#include "lib/core/qvexception.h"
#include "lib/core/qvstring.h"
#include "lib/platform/security.h"
#include "lib/platform/stream_file.h"

namespace {

constexpr uint16_t kSignatureRefused = 16771;
constexpr uint16_t kBadSignatureHeader = 16752;
constexpr size_t kHeaderRoom = 20;  // four numbers of at most 5 bytes

// 7 bits a byte, most significant first, 0x80 on every byte but the last.
void PutUnsigned(std::vector<unsigned char>& out, uint32_t v) {
  unsigned char b[5];
  int n = 0;
  do {
    b[n++] = static_cast<unsigned char>(v & 0x7F);
    v >>= 7;
  } while (v);
  while (n > 1) out.push_back(static_cast<unsigned char>(b[--n] | 0x80));
  out.push_back(b[0]);
}
// The last byte holds 6 bits and the sign (0x40), of the value or, when negative, of its
// complement.
void PutSigned(std::vector<unsigned char>& out, int32_t v) {
  const int negative = v < 0;
  uint32_t m = negative ? ~static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  std::vector<unsigned char> high;
  const unsigned char last = static_cast<unsigned char>((m & 0x3F) | (negative ? 0x40 : 0));
  m >>= 6;
  if (m) {
    unsigned char b[5];
    int n = 0;
    while (m) {
      b[n++] = static_cast<unsigned char>(m & 0x7F);
      m >>= 7;
    }
    while (n > 0) out.push_back(static_cast<unsigned char>(b[--n] | 0x80));
  }
  out.push_back(last);
}

// Reading either form; a number cut by the end of the data or longer than 5 bytes is
// damaged.
uint32_t TakeUnsigned(const unsigned char* p, size_t n, size_t& at) {
  uint64_t v = 0;
  for (int k = 0; k < 5; ++k) {
    if (at >= n) QvExThrow(kBadSignatureHeader);
    const unsigned char b = p[at++];
    v = v << 7 | (b & 0x7F);
    if (!(b & 0x80)) return static_cast<uint32_t>(v);
  }
  QvExThrow(kBadSignatureHeader);
}
int32_t TakeSigned(const unsigned char* p, size_t n, size_t& at) {
  uint64_t v = 0;
  for (int k = 0; k < 5; ++k) {
    if (at >= n) QvExThrow(kBadSignatureHeader);
    const unsigned char b = p[at++];
    if (b & 0x80) {
      v = v << 7 | (b & 0x7F);
      continue;
    }
    v = v << 6 | (b & 0x3F);
    const uint32_t m = static_cast<uint32_t>(v);
    return b & 0x40 ? static_cast<int32_t>(~m) : static_cast<int32_t>(m);
  }
  QvExThrow(kBadSignatureHeader);
}

}  // namespace

void qvAuthorization::SetSignatureData(const char* data, unsigned size) {
  data_.assign(reinterpret_cast<const unsigned char*>(data), reinterpret_cast<const unsigned char*>(data) + size);
  older_ = 0;
}

qvString qvAuthorization::Signature() const {
  if (data_.empty()) return qvString(u"");
  return Base64Encode(data_.data(), SignatureSize(), 1);
}

void qvAuthorization::SetSignature(const qvString& text) {
  uint32_t n = 0;
  std::unique_ptr<unsigned char[]> bytes(Base64Decode(n, text));
  data_.assign(bytes.get(), bytes.get() + (bytes ? n : 0));
  older_ = 0;
}

qvString qvAuthorization::Vorlane4Signature() const {
  if (!older_) return qvString(u"");
  return qvString(reinterpret_cast<const char*>(data_.data()), SignatureSize(), qvCharConverter::Default());
}

void qvAuthorization::SetVorlane4Signature(const qvString& text) {
  const char* narrow = text;
  data_.assign(narrow, narrow + std::strlen(narrow));
  older_ = 1;
}

void qvAuthorization::Serialize(qvStreamFile* f, unsigned long flags) const {
  f->BeginSerialize();
  if (flags & 1) *f << Type();
  f->WriteNum(uint32_t{1});
  StringFileSave(Signature(), f, flags);
  f->WriteNum(older_);
  f->EndSerialize();
}

void qvAuthorization::Deserialize(qvStreamFile* f) {
  f->BeginDeserialize();
  uint32_t version = 0;
  f->ReadNum(&version);
  qvString text;
  StringFileRead(text, f);
  int32_t older = 0;
  f->ReadNum(&older);
  f->EndDeserialize();
  SetSignature(text);
  older_ = older;
}

qvAuthorization qvSecurityManager::CreateSignature(qvSecurityContext& c, qvAbstractedStream s) {
  qvSecurityProvider* p = Manager().MatchProvider(c);
  qvAuthorization a = p->CreateSignature(c, s);
  if (c.ProviderId() != qvVorlane4SignatureProvider && a.IsSigned()) {
    std::vector<unsigned char> data;
    data.reserve(a.SignatureSize() + kHeaderRoom);
    PutUnsigned(data, static_cast<uint32_t>(c.ProviderId()));
    PutSigned(data, c.MajorVersion());
    PutSigned(data, c.MinorVersion());
    PutUnsigned(data, static_cast<uint32_t>(c.Signature()));
    data.insert(data.end(), a.SignatureData(), a.SignatureData() + a.SignatureSize());
    a.SetSignatureData(reinterpret_cast<const char*>(data.data()), static_cast<unsigned>(data.size()));
  }
  return a;
}

// The versions are read as they were written, signed. A signature that names the null
// provider is refused: that provider makes none, so passing it on would call a forged
// signature verified.
void qvSecurityManager::VerifySignature(qvSecurityContext& c, qvAbstractedStream s, const qvAuthorization& a) {
  if (!a.IsSigned()) return;
  qvAuthorization inner = a;
  if (a.IsVorlane4()) {
    c.ProviderId(qvVorlane4SignatureProvider);
    c.Signature(qvSignatureAsked);
  } else {
    const auto* p = reinterpret_cast<const unsigned char*>(a.SignatureData());
    const size_t n = a.SignatureSize();
    size_t at = 0;
    const uint32_t provider = TakeUnsigned(p, n, at);
    const int32_t major = TakeSigned(p, n, at);
    const int32_t minor = TakeSigned(p, n, at);
    const uint32_t type = TakeUnsigned(p, n, at);
    if (provider == qvNoSecurityProvider) QvExThrow(kSignatureRefused);
    c.ProviderId(static_cast<qvSecurityProviderId>(provider));
    c.MajorVersion(major);
    c.MinorVersion(minor);
    c.Signature(static_cast<qvSignatureType>(type));
    c.Encryption(qvNoEncryption);
    inner.SetSignatureData(a.SignatureData() + at, static_cast<unsigned>(n - at));
  }
  Manager().MatchProvider(c)->VerifySignature(c, s, inner);
}
