// Security providers and contexts. A caller says what it wants in a qvSecurityContext
// (provider, encryption, signature, recipients, user); the process-wide qvSecurityManager
// picks a registered provider for it and asks that one for stream and structured-file
// layers, signatures and their checks. The secure stream layers put a security record at
// the front of a stream, so that a reader finds the provider again:
//
//   OFFSET SIZE DESCRIPTION
//   0      1    11
//   1      4    provider id          (each field 32-bit, most significant byte first)
//   5      4    major version
//   9      4    minor version
//   13     4    encryption type
//   17     4    signature type
//
// The only provider here is the null provider (id 1: no encryption, no signature); others
// register with AddProvider.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lib/core/lookup_map.h"
#include "lib/core/qvobj.h"
#include "lib/core/qvstring.h"
#include "lib/core/storage.h"
#include "lib/platform/abstracted_stream.h"
#include "lib/platform/mutex.h"
#include "lib/platform/stream_transformer.h"
#include "lib/platform/struct_file.h"

enum qvSecurityProviderId : int32_t { qvNoSecurityProvider = 1, qvVorlane4SignatureProvider = 2 };
// 1 none, 2 asked for and not yet bound to a provider's own type; providers add theirs.
enum qvEncryptionType : int32_t { qvNoEncryption = 1, qvEncryptionAsked = 2 };
enum qvSignatureType : int32_t { qvNoSignature = 1, qvSignatureAsked = 2 };

class qvSecurityProvider;

class qvSecurityProviderInfo {
 public:
  virtual ~qvSecurityProviderInfo() = default;
  virtual qvSecurityProviderInfo* Clone() const = 0;
};

// A handle on a shared body: copies and assignments share it, so a change made through
// any copy is seen by all.
class qvSecurityContext {
 public:
  qvSecurityContext();

  // Provider id 1 when neither is asked for; each asked service becomes type 2.
  void SetSecurity(qvSecurityProviderId id, int encrypt, int sign);

  qvSecurityProviderId ProviderId() const { return body_->providerId; }
  void ProviderId(qvSecurityProviderId id) { body_->providerId = id; }
  int32_t MajorVersion() const { return body_->major; }
  void MajorVersion(int32_t v) { body_->major = v; }
  int32_t MinorVersion() const { return body_->minor; }
  void MinorVersion(int32_t v) { body_->minor = v; }
  qvEncryptionType Encryption() const { return body_->encryption; }
  void Encryption(qvEncryptionType t) { body_->encryption = t; }
  qvSignatureType Signature() const { return body_->signature; }
  void Signature(qvSignatureType t) { body_->signature = t; }
  int DisplaySuccess() const { return body_->displaySuccess; }
  // Showing success implies showing failure.
  void SetDisplaySuccess(int flag);
  int DisplayFailure() const { return body_->displayFailure; }
  void DisplayFailure(int flag) { body_->displayFailure = flag; }
  int Prompt() const { return body_->prompt; }
  void Prompt(int flag) { body_->prompt = flag; }
  qvSecurityProvider* Provider() const { return body_->provider; }
  void Provider(qvSecurityProvider* p) { body_->provider = p; }
  const qvSecurityProviderInfo* ProviderInfo() const { return body_->info.get(); }
  // Stores a clone of info (none for null).
  void ProviderInfo(const qvSecurityProviderInfo* info);

  // The id, or the user name when the id is empty; likewise the info.
  qvString UserId() const;
  qvString UserInfo() const;
  const qvString& UserName() const { return body_->userName; }
  void SetUserId(const qvString& s) { body_->userId = s; }
  void SetUserName(const qvString& s) { body_->userName = s; }
  void SetUserInfo(const qvString& s) { body_->userInfo = s; }

  void AddRecipient(const qvString& r) { body_->recipients.Append(r); }
  uint32_t NumRecipients() const { return body_->recipients.Count(); }
  // index below NumRecipients().
  const qvString& Recipient(uint32_t index) const { return body_->recipients[index]; }
  const qvStorage<qvString>& Recipients() const { return body_->recipients; }
  void AddSenderAlias(const qvString& a) { body_->aliases.Append(a); }
  uint32_t NumSenderAliases() const { return body_->aliases.Count(); }
  const qvString& SenderAlias(uint32_t index) const { return body_->aliases[index]; }

  // 0 without a bound provider, else the provider's answer.
  int FulfilledForRead() const;
  int FulfilledForWrite() const;

  // The security record on a layer. Reading a stream without one leaves the layer where it
  // was and gives the null provider's settings; a short or inconsistent record raises
  // 16752.
  void WriteOn(qvStreamFileTransformer* layer) const;
  void ReadFrom(qvStreamFileTransformer* layer);

 private:
  struct Body {
    qvSecurityProviderId providerId = qvNoSecurityProvider;
    int32_t major = 0, minor = 0;
    qvEncryptionType encryption = qvNoEncryption;
    qvSignatureType signature = qvNoSignature;
    int32_t displaySuccess = 0, displayFailure = 0, prompt = 1;
    qvStorage<qvString> recipients{4};
    qvStorage<qvString> aliases{4};
    qvSecurityProvider* provider = nullptr;
    std::unique_ptr<qvSecurityProviderInfo> info;
    qvString userId, userName, userInfo;
  };
  std::shared_ptr<Body> body_;
};

// A document's signature. Archive form (inside one record, after the type id): version 1,
// the Base64 text of the data in lines of 76 characters (an empty string when unsigned),
// the older-version flag as a signed number.
class qvAuthorization : public qvArchObj {
 public:
  static constexpr uint16_t kTypeId = 16559;

  qvAuthorization() = default;
  qvAuthorization(const qvAuthorization& o) = default;
  qvAuthorization& operator=(const qvAuthorization& o) = default;

  qvObj* NewInstance() const override { return new qvAuthorization(); }
  uint16_t Type() const override { return kTypeId; }
  int IsDerivedFrom(uint16_t type) const override { return type == kTypeId || qvArchObj::IsDerivedFrom(type); }
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  void Deserialize(qvStreamFile* f) override;

  int IsSigned() const { return !data_.empty(); }
  void Unsign() { data_.clear(); }
  const char* SignatureData() const { return reinterpret_cast<const char*>(data_.data()); }
  uint32_t SignatureSize() const { return static_cast<uint32_t>(data_.size()); }
  void SetSignatureData(const char* data, unsigned size);
  qvString Signature() const;
  void SetSignature(const qvString& text);
  int IsVorlane4() const { return older_; }
  void SetVorlane4(int flag) { older_ = flag; }
  qvString Vorlane4Signature() const;
  void SetVorlane4Signature(const qvString& text);

 private:
  std::vector<unsigned char> data_;
  int32_t older_ = 0;
};

class qvSecurityProvider {
 public:
  struct TypeName {
    int32_t type;  // 0 ends a table
    uint16_t nameId;
  };

  qvSecurityProvider() = default;
  qvSecurityProvider(const qvSecurityProvider&) = delete;
  qvSecurityProvider& operator=(const qvSecurityProvider&) = delete;
  virtual ~qvSecurityProvider() = default;

  virtual qvSecurityProviderId Id() const = 0;
  virtual int32_t MajorVersion() const = 0;
  virtual int32_t MinorVersion() const = 0;
  virtual uint16_t NameResId() const = 0;
  virtual const TypeName* EncryptionTypes() const = 0;
  virtual const TypeName* SignatureTypes() const = 0;
  virtual qvString Name() const { return qvString(NameResId()); }
  virtual qvStreamFileTransformer* NewStreamReadTransformer(qvSecurityContext& c) = 0;
  virtual qvStreamFileTransformer* NewStreamWriteTransformer(qvSecurityContext& c) = 0;
  virtual qvStructFileTransformer* NewStructReadTransformer(qvSecurityContext& c) = 0;
  virtual qvStructFileTransformer* NewStructWriteTransformer(qvSecurityContext& c) = 0;
  virtual qvAuthorization CreateSignature(qvSecurityContext& c, qvAbstractedStream s) = 0;
  virtual void VerifySignature(qvSecurityContext& c, qvAbstractedStream s, const qvAuthorization& a) = 0;
  // 1.0 when the context names this provider with types it supports, else 0.0.
  virtual double Confidence(const qvSecurityContext& c) const;
  // 16771 unless Confidence is at least 1.0.
  virtual void ValidateContext(const qvSecurityContext& c) const;
  virtual int EncryptionDefault() const = 0;
  virtual int SignatureDefault() const = 0;
  virtual int FulfilledForRead(const qvSecurityContext& c) const = 0;
  virtual int FulfilledForWrite(const qvSecurityContext& c) const = 0;
  virtual void FulfillForRead(qvSecurityContext& c) = 0;
  virtual void FulfillForWrite(qvSecurityContext& c) = 0;
  virtual int HasOptions() const { return 0; }
  virtual void DisplayOptions() {}
  virtual int WantsRandomSeedData() const { return 0; }
  virtual void AddRandomSeedData(const void* /*data*/, unsigned /*length*/) {}

  void Encryptions(qvCollection<qvEncryptionType>& out) const;
  void Encryptions(qvLookupMap<qvEncryptionType, qvString>& out) const;
  void Encryptions(qvLookupMap<qvString, qvEncryptionType>& out) const;
  void Signatures(qvCollection<qvSignatureType>& out) const;
  void Signatures(qvLookupMap<qvSignatureType, qvString>& out) const;
  void Signatures(qvLookupMap<qvString, qvSignatureType>& out) const;
};

class qvNullSecurityProvider : public qvSecurityProvider {
 public:
  qvSecurityProviderId Id() const override { return qvNoSecurityProvider; }
  int32_t MajorVersion() const override { return 1; }
  int32_t MinorVersion() const override { return 0; }
  uint16_t NameResId() const override { return 16772; }
  const TypeName* EncryptionTypes() const override;
  const TypeName* SignatureTypes() const override;
  qvStreamFileTransformer* NewStreamReadTransformer(qvSecurityContext& c) override;
  qvStreamFileTransformer* NewStreamWriteTransformer(qvSecurityContext& c) override;
  qvStructFileTransformer* NewStructReadTransformer(qvSecurityContext& c) override;
  qvStructFileTransformer* NewStructWriteTransformer(qvSecurityContext& c) override;
  qvAuthorization CreateSignature(qvSecurityContext&, qvAbstractedStream) override { return qvAuthorization(); }
  void VerifySignature(qvSecurityContext&, qvAbstractedStream, const qvAuthorization&) override {}
  void ValidateContext(const qvSecurityContext& c) const override;
  int EncryptionDefault() const override { return 0; }
  int SignatureDefault() const override { return 0; }
  int FulfilledForRead(const qvSecurityContext&) const override { return 1; }
  int FulfilledForWrite(const qvSecurityContext&) const override { return 1; }
  void FulfillForRead(qvSecurityContext&) override {}
  void FulfillForWrite(qvSecurityContext&) override {}
};

class qvSecurityManager {
 public:
  static void AddProvider(qvSecurityProvider* p);
  static void RemoveProvider(qvSecurityProvider* p);
  // Each matches a provider for the context and returns its layer (owned by the caller).
  static qvStreamFileTransformer* NewStreamReadTransformer(qvSecurityContext& c);
  static qvStreamFileTransformer* NewStreamWriteTransformer(qvSecurityContext& c);
  static qvStructFileTransformer* NewStructReadTransformer(qvSecurityContext& c);
  static qvStructFileTransformer* NewStructWriteTransformer(qvSecurityContext& c);
  static qvAuthorization CreateSignature(qvSecurityContext& c, qvAbstractedStream s);
  static void VerifySignature(qvSecurityContext& c, qvAbstractedStream s, const qvAuthorization& a);
  // An id that is not registered raises 16768.
  static qvString GetProviderName(qvSecurityProviderId id);
  static void GetProviders(qvCollection<qvSecurityProviderId>& out);
  static void GetProviders(qvLookupMap<qvSecurityProviderId, qvString>& out);
  static int EncryptionDefault(qvSecurityProviderId id);
  static int SignatureDefault(qvSecurityProviderId id);
  static int HasOptions(qvSecurityProviderId id);
  static void DisplayOptions(qvSecurityProviderId id);
  static void Unfulfill(qvSecurityContext& c);
  static void FulfillForWrite(qvSecurityContext& c);
  static void AddRandomSeedData(const void* data, unsigned length);

 protected:
  qvSecurityManager();
  ~qvSecurityManager();
  static qvSecurityManager& Manager();
  qvSecurityProvider* MatchProvider(qvSecurityContext& c);
  qvSecurityProvider* FindProvider(qvSecurityProviderId id);
  qvSecurityProvider* UnsafeFindProvider(qvSecurityProviderId id);
  void ValidateContext(const qvSecurityContext& c);

 private:
  std::vector<qvSecurityProvider*> providers_;
  std::unique_ptr<qvMutex> lock_;
  qvNullSecurityProvider null_;
};

// The secure stream layers: the provider's own layer inside, the security record in front.
class qvSecureStreamTransformer : public qvStreamFileTransformer {
 public:
  explicit qvSecureStreamTransformer(const qvSecurityContext& c) : context_(c) {}
  // A copy shares the context and has no inner layer until it is initialised.
  qvSecureStreamTransformer(const qvSecureStreamTransformer& o) : qvStreamFileTransformer(o), context_(o.context_) {}
  qvSecureStreamTransformer& operator=(const qvSecureStreamTransformer&) = delete;
  int AtEof() const override { return inner_->AtEof(); }
  void ChangeSize(const qvFilePosition& size) override { inner_->ChangeSize(size); }
  void Flush() override { inner_->Flush(); }
  qvFilePosition GetPosition() override { return inner_->GetPosition(); }
  void SetPosition(const qvFilePosition& p) override { inner_->SetPosition(p); }
  void Finalize() override;
  qvSecurityContext Context() const { return context_; }

 protected:
  // Initialises layer (from the provider) on next; it is deleted if that fails.
  void TakeInner(qvStreamFileTransformer* layer, qvStreamFileTransformer* next);
  std::unique_ptr<qvStreamFileTransformer> inner_;
  qvSecurityContext context_;
};

class qvSecureReadStreamTransformer : public qvSecureStreamTransformer {
 public:
  using qvSecureStreamTransformer::qvSecureStreamTransformer;
  qvStreamFileTransformer* Clone() const override { return new qvSecureReadStreamTransformer(*this); }
  uint32_t Read(void* to, uint32_t n) override { return inner_->Read(to, n); }
  void Write(const void* from, uint32_t n) override { inner_->Write(from, n); }
  void Initialize(qvStreamFileTransformer* next) override;
};

class qvSecureWriteStreamTransformer : public qvSecureStreamTransformer {
 public:
  using qvSecureStreamTransformer::qvSecureStreamTransformer;
  qvStreamFileTransformer* Clone() const override { return new qvSecureWriteStreamTransformer(*this); }
  uint32_t Read(void*, uint32_t) override { return 0; }
  void Write(const void* from, uint32_t n) override { inner_->Write(from, n); }
  void Initialize(qvStreamFileTransformer* next) override;
};

// The secure structured-file layers: no provider here makes them (the null provider's
// are pass-through); providers that do derive their Clone.
class qvSecureStructTransformer : public qvStructFileTransformer {
 public:
  explicit qvSecureStructTransformer(const qvSecurityContext& c) : context_(c) {}
  qvSecureStructTransformer(const qvSecureStructTransformer& o) : qvStructFileTransformer(o), context_(o.context_) {}
  qvSecureStructTransformer& operator=(const qvSecureStructTransformer&) = delete;
  void Delete(const qvString& name) override { inner_->Delete(name); }
  void Enumerate(qvCollection<qvString>& names) override { inner_->Enumerate(names); }
  void Rename(const qvString& from, const qvString& to) override { inner_->Rename(from, to); }
  void ClosedFile() override { inner_->ClosedFile(); }
  void OpenStream(const qvString& name, const qvFileMode& mode, qvStreamFile& file) override {
    inner_->OpenStream(name, mode, file);
  }
  void OpenStruct(const qvString& name, const qvFileMode& mode, qvStructuredFile& file) override {
    inner_->OpenStruct(name, mode, file);
  }
  void Finalize() override;
  qvSecurityContext Context() const { return context_; }

 protected:
  void SetTransformer(qvStructFileTransformer* t) { inner_.reset(t); }
  std::unique_ptr<qvStructFileTransformer> inner_;
  qvSecurityContext context_;
};

class qvSecureReadStructTransformer : public qvSecureStructTransformer {
 public:
  using qvSecureStructTransformer::qvSecureStructTransformer;
  void Delete(const qvString&) override {}
  void Rename(const qvString&, const qvString&) override {}
  void OpenStream(const qvString&, const qvFileMode&, qvStreamFile&) override {}
  void OpenStruct(const qvString&, const qvFileMode&, qvStructuredFile&) override {}
  void Initialize(qvStructFileTransformer*) override {}
};

// A password in locked memory, wiped whenever it is emptied, replaced or destroyed.
class qvPassword {
 public:
  qvPassword() = default;
  explicit qvPassword(const char* text) { SetData(text); }
  explicit qvPassword(const signed char* text) { SetData(text); }
  explicit qvPassword(const unsigned char* text) { SetData(text); }
  explicit qvPassword(const char16_t* text) { SetData(text); }
  qvPassword(const qvPassword& o) { SetData(o); }
  qvPassword& operator=(const qvPassword& o);
  ~qvPassword();

  void SetData(const char* text);
  void SetData(const signed char* text) { SetData(reinterpret_cast<const char*>(text)); }
  void SetData(const unsigned char* text) { SetData(reinterpret_cast<const char*>(text)); }
  void SetData(const char16_t* text);
  void SetData(const qvPassword& o);

  // The UCS-2 text; an empty text when none.
  const char16_t* Data() const { return text_ ? text_ : u""; }
  // In bytes: twice the characters.
  uint32_t Length() const { return 2 * length_; }
  // The text in 8 bits, valid until the next call or the password's end.
  operator const char*();  // NOLINT
  bool operator==(const qvPassword& o) const;
  bool operator!=(const qvPassword& o) const { return !(*this == o); }

 private:
  void Wipe();

  char16_t* text_ = nullptr;
  char* narrow_ = nullptr;
  size_t narrowBytes_ = 0;
  uint32_t length_ = 0;
};
