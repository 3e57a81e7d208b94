// The security manager: the provider list, matching a provider to a context, and the
// calls that go through the matched provider. Every step that reads or changes the list,
// and matching as a whole, runs under the manager's re-entrant lock; the calls into a
// provider afterwards do not.
#include "lib/core/qvexception.h"
#include "lib/platform/environment.h"
#include "lib/platform/security.h"

namespace {

constexpr uint16_t kUnknownProvider = 16768;
constexpr uint16_t kNoConfidentProvider = 16769;
constexpr uint16_t kContextRefused = 16771;
constexpr uint16_t kGoOnWithoutSecurity = 16775;
constexpr uint16_t kDeclinedWithoutSecurity = 16776;
constexpr int kAnswerYes = 6;

constexpr int kYesNoQuestion = 8;

// The yes/no question of going on without security, put through the environment's
// message box; without an environment no one can answer yes.
int AskWithoutSecurity(const qvString& question) {
  qvEnvironment* env = qvEnvironment::Default();
  return env ? env->MsgBox(question, kYesNoQuestion, 4, qvString(u"")) : kMBNo;
}

// An entry with type 0 ends the table, so 0 can never be a listed type. A null table lists
// nothing.
template <class T>
int HasType(const qvSecurityProvider::TypeName* table, T type) {
  for (; table && table->type; ++table)
    if (table->type == type) return 1;
  return 0;
}

template <class T>
void TypesOf(const qvSecurityProvider::TypeName* table, qvCollection<T>& out) {
  out.SetCount(0);
  for (; table && table->type; ++table) out.Append(static_cast<T>(table->type));
}
template <class T>
void TypeNamesOf(const qvSecurityProvider::TypeName* table, qvLookupMap<T, qvString>& out) {
  out.Clear();
  for (; table && table->type; ++table) out.Insert(static_cast<T>(table->type), qvString(table->nameId));
}
// The name text is the key here, so the types of one table need different texts for each to be
// found.
template <class T>
void NameTypesOf(const qvSecurityProvider::TypeName* table, qvLookupMap<qvString, T>& out) {
  out.Clear();
  for (; table && table->type; ++table) out.Insert(qvString(table->nameId), static_cast<T>(table->type));
}

}  // namespace

// All or nothing: the id must be this provider's and both types must be in its tables. An "asked"
// type therefore counts only if the table lists it. In MatchProvider's search no provider has the
// context's id, so this version gives 0.0 there and only a provider with its own scoring can win.
double qvSecurityProvider::Confidence(const qvSecurityContext& c) const {
  return c.ProviderId() == Id() && HasType(EncryptionTypes(), c.Encryption()) && HasType(SignatureTypes(), c.Signature())
             ? 1.0
             : 0.0;
}

// Anything short of full confidence is refused, so a provider that scores 0.5 can win
// MatchProvider's search but would fail this check when named by id.
void qvSecurityProvider::ValidateContext(const qvSecurityContext& c) const {
  if (Confidence(c) < 1.0) QvExThrow(kContextRefused);
}

void qvSecurityProvider::Encryptions(qvCollection<qvEncryptionType>& out) const { TypesOf(EncryptionTypes(), out); }
void qvSecurityProvider::Encryptions(qvLookupMap<qvEncryptionType, qvString>& out) const {
  TypeNamesOf(EncryptionTypes(), out);
}
void qvSecurityProvider::Encryptions(qvLookupMap<qvString, qvEncryptionType>& out) const {
  NameTypesOf(EncryptionTypes(), out);
}
void qvSecurityProvider::Signatures(qvCollection<qvSignatureType>& out) const { TypesOf(SignatureTypes(), out); }
void qvSecurityProvider::Signatures(qvLookupMap<qvSignatureType, qvString>& out) const {
  TypeNamesOf(SignatureTypes(), out);
}
void qvSecurityProvider::Signatures(qvLookupMap<qvString, qvSignatureType>& out) const {
  NameTypesOf(SignatureTypes(), out);
}

// The table is static because callers walk it through the returned pointer after this call ends.
const qvSecurityProvider::TypeName* qvNullSecurityProvider::EncryptionTypes() const {
  static const TypeName kTypes[] = {{qvNoEncryption, 16773}, {0, 0}};
  return kTypes;
}
const qvSecurityProvider::TypeName* qvNullSecurityProvider::SignatureTypes() const {
  static const TypeName kTypes[] = {{qvNoSignature, 16774}, {0, 0}};
  return kTypes;
}

// The context can arrive here with a signature type this provider doesn't list, because its
// ValidateContext lets that through; such a stream gets the other transformer.
qvStreamFileTransformer* qvNullSecurityProvider::NewStreamReadTransformer(qvSecurityContext& c) {
  if (c.Signature() == qvNoSignature) return new qvPassThroughStreamTransformer();
  return new qvIgnoreSignatureStreamTransformer();
}
qvStreamFileTransformer* qvNullSecurityProvider::NewStreamWriteTransformer(qvSecurityContext&) {
  return new qvPassThroughStreamTransformer();
}
qvStructFileTransformer* qvNullSecurityProvider::NewStructReadTransformer(qvSecurityContext&) {
  return new qvPassThroughStructTransformer();
}
qvStructFileTransformer* qvNullSecurityProvider::NewStructWriteTransformer(qvSecurityContext&) {
  return new qvPassThroughStructTransformer();
}

// Looser than the base check: only encryption leads to refusal. With no encryption and a signature
// asked for, Confidence is 0.0 but the second test fails, so the context passes.
void qvNullSecurityProvider::ValidateContext(const qvSecurityContext& c) const {
  if (Confidence(c) < 1.0 && c.Encryption() != qvNoEncryption) QvExThrow(kContextRefused);
}

// The null provider goes in first, so the list has an entry for qvNoSecurityProvider from the
// start, and AddRandomSeedData counts on index 0 to offer it the data last.
qvSecurityManager::qvSecurityManager() : lock_(qvMutex::NewMutex()) { providers_.push_back(&null_); }
qvSecurityManager::~qvSecurityManager() = default;

// Built on the first call, so providers can register from static initialisers in other files
// whatever order those run in.
qvSecurityManager& qvSecurityManager::Manager() {
  static qvSecurityManager manager;
  return manager;
}

// Only the pointer is stored and nothing here deletes it, so the provider must outlive its place
// in the list. Ids are not compared: if two providers share one, lookups find the earlier.
void qvSecurityManager::AddProvider(qvSecurityProvider* p) {
  qvSecurityManager& m = Manager();
  qvAcquireMutex hold(m.lock_.get());
  m.providers_.push_back(p);
}

// Takes out the first matching entry and does nothing for an unknown pointer. Contexts already
// bound to the provider keep their pointer to it, so it must live as long as they use it.
void qvSecurityManager::RemoveProvider(qvSecurityProvider* p) {
  qvSecurityManager& m = Manager();
  qvAcquireMutex hold(m.lock_.get());
  for (auto it = m.providers_.begin(); it != m.providers_.end(); ++it) {
    if (*it == p) {
      m.providers_.erase(it);
      // The erase invalidates the iterator, so the loop must not go on.
      return;
    }
  }
}

// MatchProvider calls this with the lock already held, which is why the lock has to be re-entrant.
// It gives null for an unknown id, where FindProvider throws.
qvSecurityProvider* qvSecurityManager::UnsafeFindProvider(qvSecurityProviderId id) {
  qvAcquireMutex hold(lock_.get());
  for (qvSecurityProvider* p : providers_)
    if (p->Id() == id) return p;
  return nullptr;
}

qvSecurityProvider* qvSecurityManager::FindProvider(qvSecurityProviderId id) {
  qvSecurityProvider* p = UnsafeFindProvider(id);
  if (!p) QvExThrow(kUnknownProvider);
  return p;
}

// A context with no provider bound passes without any check.
void qvSecurityManager::ValidateContext(const qvSecurityContext& c) {
  if (c.Provider()) c.Provider()->ValidateContext(c);
}

// Binds the context to a provider. If the context's id is in the list, that provider must accept
// the context or the call throws; no other is tried. Otherwise the most confident provider is
// taken, and failing that the null provider, if the user agrees. The context's provider, id and
// version are written only at the end, so a throw on the way leaves those as they were.
qvSecurityProvider* qvSecurityManager::MatchProvider(qvSecurityContext& c) {
  qvAcquireMutex hold(lock_.get());
  qvSecurityProviderId chosen = c.ProviderId();
  if (qvSecurityProvider* named = UnsafeFindProvider(chosen)) {
    named->ValidateContext(c);
  } else {
    qvSecurityProvider* best = nullptr;
    double bestConfidence = 0.0;
    for (qvSecurityProvider* p : providers_) {
      const double confidence = p->Confidence(c);
      // Strictly greater, so 0.0 never wins and a tie goes to the earlier provider: scores of 0.0,
      // 0.5, 0.5 pick the second.
      if (confidence > bestConfidence) best = p, bestConfidence = confidence;
    }
    if (best) {
      chosen = best->Id();
    } else {
      // Encryption is never given up, not even by asking. Only a context without it gets as far as
      // the question.
      if (c.Encryption() != qvNoEncryption) QvExThrow(kNoConfidentProvider);
      if (AskWithoutSecurity(qvString(kGoOnWithoutSecurity)) != kAnswerYes) QvExThrow(kDeclinedWithoutSecurity, 1);
      chosen = qvNoSecurityProvider;
    }
  }
  // The lock has been held since the first lookup, so the list can't have changed under the chosen
  // id.
  qvSecurityProvider* p = FindProvider(chosen);
  c.ProviderId(p->Id());
  // Replaces any version read from a stream with the provider's own. ValidateContext and
  // Confidence ran earlier, so they still saw the stored one.
  c.MajorVersion(p->MajorVersion());
  c.MinorVersion(p->MinorVersion());
  c.Provider(p);
  return p;
}

// The lock is released when MatchProvider returns, before the provider builds the transformer.
// Matching runs on every call, so a context that is already bound is checked again.
qvStreamFileTransformer* qvSecurityManager::NewStreamReadTransformer(qvSecurityContext& c) {
  return Manager().MatchProvider(c)->NewStreamReadTransformer(c);
}
qvStreamFileTransformer* qvSecurityManager::NewStreamWriteTransformer(qvSecurityContext& c) {
  return Manager().MatchProvider(c)->NewStreamWriteTransformer(c);
}
qvStructFileTransformer* qvSecurityManager::NewStructReadTransformer(qvSecurityContext& c) {
  return Manager().MatchProvider(c)->NewStructReadTransformer(c);
}
qvStructFileTransformer* qvSecurityManager::NewStructWriteTransformer(qvSecurityContext& c) {
  return Manager().MatchProvider(c)->NewStructWriteTransformer(c);
}

// Throws for an id not in the list, as do the two default queries below; HasOptions and
// DisplayOptions instead treat it as a provider without options.
qvString qvSecurityManager::GetProviderName(qvSecurityProviderId id) { return Manager().FindProvider(id)->Name(); }

// List order is kept, and the null provider is included like any other entry.
void qvSecurityManager::GetProviders(qvCollection<qvSecurityProviderId>& out) {
  qvSecurityManager& m = Manager();
  qvAcquireMutex hold(m.lock_.get());
  out.SetCount(0);
  for (qvSecurityProvider* p : m.providers_) out.Append(p->Id());
}

void qvSecurityManager::GetProviders(qvLookupMap<qvSecurityProviderId, qvString>& out) {
  qvSecurityManager& m = Manager();
  qvAcquireMutex hold(m.lock_.get());
  out.Clear();
  for (qvSecurityProvider* p : m.providers_) out.Insert(p->Id(), p->Name());
}

int qvSecurityManager::EncryptionDefault(qvSecurityProviderId id) { return Manager().FindProvider(id)->EncryptionDefault(); }
int qvSecurityManager::SignatureDefault(qvSecurityProviderId id) { return Manager().FindProvider(id)->SignatureDefault(); }

int qvSecurityManager::HasOptions(qvSecurityProviderId id) {
  qvSecurityProvider* p = Manager().UnsafeFindProvider(id);
  return p ? p->HasOptions() : 0;
}

void qvSecurityManager::DisplayOptions(qvSecurityProviderId id) {
  if (qvSecurityProvider* p = Manager().UnsafeFindProvider(id)) p->DisplayOptions();
}

// Undoes the binding but keeps the provider id, so the next match looks for the same provider
// first. Services that were granted go back to "asked"; a service that was none stays none.
void qvSecurityManager::Unfulfill(qvSecurityContext& c) {
  c.Provider(nullptr);
  c.ProviderInfo(nullptr);
  if (c.Signature() != qvNoSignature) c.Signature(qvSignatureAsked);
  if (c.Encryption() != qvNoEncryption) c.Encryption(qvEncryptionAsked);
}

// A context its provider already reports as fulfilled is left alone, with no new match. Otherwise
// matching must come first, as it supplies the provider that does the work.
void qvSecurityManager::FulfillForWrite(qvSecurityContext& c) {
  if (c.Provider() && c.Provider()->FulfilledForWrite(c)) return;
  Manager().MatchProvider(c)->FulfillForWrite(c);
}

// Offered to the providers from the second to the last, then the first; only the first
// that wants it receives it.
void qvSecurityManager::AddRandomSeedData(const void* data, unsigned length) {
  qvSecurityManager& m = Manager();
  qvSecurityProvider* taker = nullptr;
  {
    qvAcquireMutex hold(m.lock_.get());
    const size_t n = m.providers_.size();
    // With three providers k % n gives 1, 2, 0. With one it gives 0, and with an empty list the
    // loop never runs, so there is no division by zero.
    for (size_t k = 1; k <= n && !taker; ++k) {
      qvSecurityProvider* p = m.providers_[k % n];
      if (p->WantsRandomSeedData()) taker = p;
    }
  }
  // Called after the block has released the lock, so a slow provider doesn't hold up other users
  // of the list.
  if (taker) taker->AddRandomSeedData(data, length);
}
