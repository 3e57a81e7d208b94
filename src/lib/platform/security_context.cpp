// Security contexts and their record at the front of a stream (layout in security.h).
#include "lib/core/qvexception.h"
#include "lib/platform/security.h"

namespace {

constexpr uint16_t kBadSecurityRecord = 16752;
constexpr unsigned char kRecordTag = 11;

// The cast to unsigned makes the shifts well defined for negative values too. The highest byte
// goes first: 258 is stored as 0, 0, 1, 2.
void PutBig32(unsigned char* p, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  p[0] = static_cast<unsigned char>(u >> 24);
  p[1] = static_cast<unsigned char>(u >> 16);
  p[2] = static_cast<unsigned char>(u >> 8);
  p[3] = static_cast<unsigned char>(u);
}

// Called only once the tag has matched, so fewer than four bytes means a cut-off record and
// throws, rather than counting as no record.
int32_t ReadBig32(qvStreamFileTransformer* layer) {
  unsigned char b[4];
  if (layer->Read(b, 4) != 4) QvExThrow(kBadSecurityRecord);
  return static_cast<int32_t>(uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3]);
}

}  // namespace

qvSecurityContext::qvSecurityContext() : body_(std::make_shared<Body>()) {}

// This only states a wish: the "asked" values stand until a provider replaces them, and ReadFrom
// refuses a record that still holds one. With both flags zero the id passed in is dropped for the
// null provider.
void qvSecurityContext::SetSecurity(qvSecurityProviderId id, int encrypt, int sign) {
  body_->providerId = encrypt || sign ? id : qvNoSecurityProvider;
  body_->encryption = encrypt ? qvEncryptionAsked : qvNoEncryption;
  body_->signature = sign ? qvSignatureAsked : qvNoSignature;
}

// Turning success messages on turns failure messages on as well; turning them off leaves the
// failure setting as it was.
void qvSecurityContext::SetDisplaySuccess(int flag) {
  body_->displaySuccess = flag;
  if (flag) body_->displayFailure = flag;
}

// The context holds a clone, not the object passed in; null clears what was held.
void qvSecurityContext::ProviderInfo(const qvSecurityProviderInfo* info) {
  body_->info.reset(info ? info->Clone() : nullptr);
}

qvString qvSecurityContext::UserId() const { return body_->userId.IsEmpty() ? body_->userName : body_->userId; }
qvString qvSecurityContext::UserInfo() const { return body_->userInfo.IsEmpty() ? body_->userName : body_->userInfo; }

int qvSecurityContext::FulfilledForRead() const { return body_->provider ? body_->provider->FulfilledForRead(*this) : 0; }
int qvSecurityContext::FulfilledForWrite() const {
  return body_->provider ? body_->provider->FulfilledForWrite(*this) : 0;
}

// The 21 bytes are the tag plus five 4-byte numbers at offsets 1, 5, 9, 13 and 17. ReadFrom takes
// them in the same order, so change both together.
void qvSecurityContext::WriteOn(qvStreamFileTransformer* layer) const {
  unsigned char record[21];
  record[0] = kRecordTag;
  PutBig32(record + 1, body_->providerId);
  PutBig32(record + 5, body_->major);
  PutBig32(record + 9, body_->minor);
  PutBig32(record + 13, body_->encryption);
  PutBig32(record + 17, body_->signature);
  layer->Write(record, sizeof record);
}

void qvSecurityContext::ReadFrom(qvStreamFileTransformer* layer) {
  // Remembered because the tag test consumes a byte that belongs to the content when there is no
  // record.
  const qvFilePosition start = layer->GetPosition();
  unsigned char tag = 0;
  if (layer->Read(&tag, 1) == 1 && tag == kRecordTag) {
    body_->providerId = static_cast<qvSecurityProviderId>(ReadBig32(layer));
    body_->major = ReadBig32(layer);
    body_->minor = ReadBig32(layer);
    body_->encryption = static_cast<qvEncryptionType>(ReadBig32(layer));
    body_->signature = static_cast<qvSignatureType>(ReadBig32(layer));
  } else {
    // No record, or an empty stream, counts as the null provider at version 1.0 without services,
    // which are the values the check below accepts for that provider.
    body_->providerId = qvNoSecurityProvider;
    body_->major = 1;
    body_->minor = 0;
    body_->encryption = qvNoEncryption;
    body_->signature = qvNoSignature;
    layer->SetPosition(start);
  }
  // A stored record names a bound provider: "asked for" has no place in it, and the null
  // provider has only its own version and no services.
  const Body& b = *body_;
  const int nullMismatch = b.providerId == qvNoSecurityProvider &&
                           (b.major != 1 || b.minor != 0 || b.encryption != qvNoEncryption || b.signature != qvNoSignature);
  if (nullMismatch || b.encryption == qvEncryptionAsked || b.signature == qvSignatureAsked) QvExThrow(kBadSecurityRecord);
}
