// Security contexts, the manager with the null provider, the secure stream layers and
// their record, authorizations and passwords.
#include "lib/platform/security.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "lib/platform/environment.h"
#include "lib/platform/stream_file.h"
#include "raised_ids.h"
#include "scratch_dir.h"

namespace fs = std::filesystem;

namespace {


// Drives the security layer from outside: contexts are handed to the secure stream layers or to
// the manager, and the tests then look at the bytes in the file, the ids raised and the state left
// in the context. Copies of a context share one body, so a test can see through its own context
// what the manager did with a copy. Providers and environments are registered globally by pointer,
// so a test that installs one takes it out again before the object dies. The expected ids stand in
// case tables in which 0 means that nothing is raised.
std::string NullRecord() {
  // The length is passed because the record holds zero bytes; built from the bare literal, the
  // string would end after its first byte.
  return std::string("\x0b\0\0\0\x01\0\0\0\x01\0\0\0\0\0\0\0\x01\0\0\0\x01", 21);
}

// Writes a payload through the secure write layer with an untouched context, then reads five
// variants of the file back. The file holds 21 bytes of record and 7 of payload, 28 in all, while
// the stream reports position 7.
TEST(QvSecurity, DefaultContextWritesTheNullRecord) {
  ScratchDir dir("qvsecurity");
  qvSecurityContext context;
  {
    qvStreamFile out;
    out.Open(dir.Name("secured"), qvFileMode::WriteBinary());
    out.PushTransformer(qvSecureWriteStreamTransformer(context));
    out.Write(static_cast<const void*>("payload"), 7u);
    EXPECT_EQ(out.Position().GetOffset(), 7);  // positions count after the record
    out.Close();
  }
  EXPECT_NE(context.Provider(), nullptr);  // the layer's copy was bound: it shares the body
  EXPECT_EQ(context.FulfilledForWrite(), 1);
  EXPECT_EQ(context.ProviderId(), qvNoSecurityProvider);
  EXPECT_EQ(context.MajorVersion(), 1);
  EXPECT_EQ(context.MinorVersion(), 0);
  EXPECT_EQ(dir.Bytes("secured"), NullRecord() + "payload");

  struct Case {
    std::string file;
    std::string read;  // what the secure read layer gives
    int id;            // raised instead
  } const cases[] = {
      {.file = NullRecord() + "payload", .read = "payload", .id = 0},
      {.file = "payload", .read = "payload", .id = 0},  // no record: the stream stays where it was
      {.file = NullRecord().substr(0, 12), .read = "", .id = 16752},
      {.file = std::string("\x0b\0\0\0\x01\0\0\0\x02\0\0\0\0\0\0\0\x01\0\0\0\x01", 21), .read = "", .id = 16752},
      {.file = std::string("\x0b\0\0\0\x07\0\0\0\x01\0\0\0\0\0\0\0\x02\0\0\0\x01", 21), .read = "", .id = 16752},
  };
  // The first two files give the same payload, with and without a record. A record cut to 12 bytes
  // and two records with altered fields raise 16752 instead of passing as plain data.
  for (size_t i = 0; i < std::size(cases); ++i) {
    dir.Put("in", cases[i].file);
    // A fresh context for each file, so the provider and version checked below come from this read
    // and not from an earlier one.
    qvSecurityContext reading;
    std::string got;
    // The stream lives inside the lambda, so it is destroyed before the checks even when the push
    // or the read raises.
    const auto ids = RaisedIds([&] {
      qvStreamFile in;
      in.Open(dir.Name("in"), qvFileMode::ReadBinary());
      in.PushTransformer(qvSecureReadStreamTransformer(reading));
      char buf[64];
      got.assign(buf, in.Read(buf, sizeof buf));
    });
    EXPECT_EQ(ids.empty() ? 0 : ids[0], cases[i].id) << i;
    if (!cases[i].id) {
      EXPECT_EQ(got, cases[i].read) << i;
      EXPECT_EQ(reading.ProviderId(), qvNoSecurityProvider) << i;
      EXPECT_EQ(reading.MajorVersion(), 1) << i;
      EXPECT_EQ(reading.Encryption(), qvNoEncryption) << i;
    }
  }
}

// Asks the manager for a write transformer while no provider but the null one is registered. An
// unknown id is tolerated as long as neither encryption nor a signature is asked for; otherwise
// the id raised tells which demand failed.
TEST(QvSecurity, MatchingWithOnlyTheNullProvider) {
  struct Case {
    qvSecurityProviderId id;
    int encrypt, sign;
    int raised;
  } const cases[] = {
      {qvNoSecurityProvider, 0, 0, 0},
      {static_cast<qvSecurityProviderId>(9), 0, 0, 0},  // nothing asked: provider 1
      {static_cast<qvSecurityProviderId>(9), 1, 0, 16769},
      {static_cast<qvSecurityProviderId>(9), 0, 1, 16776},  // the question, answered no
      {qvNoSecurityProvider, 1, 0, 16771},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvSecurityContext c;
    c.SetSecurity(cases[i].id, cases[i].encrypt, cases[i].sign);
    int reported = 0;
    std::vector<int> ids;
    // RaisedIds is not enough here, as the test also needs the exception's reported flag.
    try {
      // The caller owns the transformer returned. When the call raises, there is nothing to
      // delete.
      delete qvSecurityManager::NewStreamWriteTransformer(c);
    } catch (const qvExFull& e) {
      ids.push_back(e.FirstResId());
      reported = e.WasReported();
    }
    EXPECT_EQ(ids.empty() ? 0 : ids[0], cases[i].raised) << i;
    // This failure follows a question to the user, so the exception must already count as
    // reported.
    if (cases[i].raised == 16776) {
      EXPECT_EQ(reported, 1) << i;
    }
    if (!cases[i].raised) {
      EXPECT_EQ(c.FulfilledForWrite(), 1) << i;
    }
  }
  EXPECT_EQ(RaisedIds([] { qvSecurityManager::GetProviderName(static_cast<qvSecurityProviderId>(42)); })[0], 16768);
  EXPECT_EQ(qvSecurityManager::GetProviderName(qvNoSecurityProvider).Equals(qvString(u"No security")), 1);
  // For an unregistered id this answers 0, where GetProviderName raises 16768.
  EXPECT_EQ(qvSecurityManager::HasOptions(static_cast<qvSecurityProviderId>(42)), 0);
}

// An environment whose user answers every message box with one choice; it keeps what it
// was asked.
class AnsweringEnv : public qvMsEnvironment {
 public:
  explicit AnsweringEnv(eMBReturnID answer) : answer_(answer) {}
  eMBReturnID MsgBox(const qvString& text, int style, int n, const qvString& caption) override {
    // The texts are copied into std::string, so the record stays valid after the strings passed in
    // are gone.
    asked.push_back({std::string(static_cast<const char*>(text)), style, n, std::string(static_cast<const char*>(caption))});
    return answer_;
  }
  struct Question {
    std::string text;
    int style, n;
    std::string caption;
  };
  std::vector<Question> asked;

 private:
  eMBReturnID answer_;
};

// Installs an environment for one scope and takes it out again.
struct Installed {
  explicit Installed(qvEnvironment* env) { qvEnvironment::Default(env); }
  // Leaves no environment installed rather than restoring an earlier one, so these scopes must not
  // be nested.
  ~Installed() { qvEnvironment::Default(nullptr); }
};

// An unknown provider with a signature asked for makes the manager put one question. Yes lets the
// call succeed and turns the context to the null provider; No and Cancel both end in 16776.
TEST(QvSecurity, GoingOnWithoutSecurityAsksTheEnvironment) {
  const qvString question(static_cast<uint16_t>(16775));
  for (const eMBReturnID answer : {kMBYes, kMBNo, kMBCancel}) {
    AnsweringEnv env(answer);
    // Declared after env, so it is destroyed first and the environment is taken out while the
    // object still exists.
    Installed installed(&env);
    qvSecurityContext c;
    c.SetSecurity(static_cast<qvSecurityProviderId>(9), 0, 1);
    const std::vector<int> raised = RaisedIds([&] { delete qvSecurityManager::NewStreamWriteTransformer(c); });
    EXPECT_EQ(raised.empty() ? 0 : raised[0], answer == kMBYes ? 0 : 16776) << answer;
    if (answer == kMBYes) {
      EXPECT_EQ(c.ProviderId(), qvNoSecurityProvider);
    }
    // An assertion, because the lines below index the first question.
    ASSERT_EQ(env.asked.size(), 1u) << answer;
    EXPECT_EQ(env.asked[0].text, std::string(static_cast<const char*>(question)));
    // Without this, a message text that failed to load would be empty on both sides and the
    // comparison above would still pass.
    EXPECT_FALSE(env.asked[0].text.empty());
    EXPECT_EQ(env.asked[0].style, 8);
    EXPECT_EQ(env.asked[0].n, 4);
    EXPECT_EQ(env.asked[0].caption, "");
  }
}

// A provider of signatures registered at run time, to see the manager wrap and unwrap its
// bytes.
class SigningProvider : public qvNullSecurityProvider {
 public:
  qvSecurityProviderId Id() const override { return static_cast<qvSecurityProviderId>(77); }
  int32_t MajorVersion() const override { return 100; }  // beyond 63: the signed reading matters
  int32_t MinorVersion() const override { return -3; }
  const TypeName* SignatureTypes() const override {
    // Static, because the caller gets only a pointer, which has to stay valid after the return. No
    // count goes with it; the zero entry closes the table.
    static const TypeName kTypes[] = {{5, 16774}, {0, 0}};
    return kTypes;
  }
  qvAuthorization CreateSignature(qvSecurityContext&, qvAbstractedStream) override {
    qvAuthorization a;
    a.SetSignatureData("SIG", 3);
    return a;
  }
  // Keeps what the manager hands over, so the test can check that the leading numbers were
  // stripped from the signature and its versions were put into the context.
  void VerifySignature(qvSecurityContext& c, qvAbstractedStream, const qvAuthorization& a) override {
    seen = std::string(a.SignatureData(), a.SignatureSize());
    major = c.MajorVersion();
    minor = c.MinorVersion();
  }
  std::string seen;
  int32_t major = 0, minor = 0;
};

TEST(QvSecurity, SignaturesThroughAProvider) {
  ScratchDir dir("qvsecurity");
  dir.Put("doc", "document");
  qvStreamFile doc;
  doc.Open(dir.Name("doc"), qvFileMode::ReadBinary());
  SigningProvider signer;
  // The manager works with this very object, as the fields read below show, so it has to stay
  // alive until RemoveProvider.
  qvSecurityManager::AddProvider(&signer);
  qvSecurityContext c;
  c.ProviderId(signer.Id());
  c.Signature(static_cast<qvSignatureType>(5));
  // Signed numbers keep six bits and a sign bit, 0x40, in their last byte. 100 is 1 * 64 + 36,
  // which gives 81 24; -3 is stored as 2 with the sign bit set, which gives 42.
  const qvAuthorization a = qvSecurityManager::CreateSignature(c, qvAbstractedStream(doc));
  // 77 as an unsigned number, 100 and -3 as signed ones, type 5, then the provider's bytes.
  EXPECT_EQ(std::string(a.SignatureData(), a.SignatureSize()), std::string("\x4d\x81\x24\x42\x05SIG", 8));
  // An untouched context, so the provider and the versions can come only from the signature's own
  // bytes.
  qvSecurityContext check;
  qvSecurityManager::VerifySignature(check, qvAbstractedStream(doc), a);
  EXPECT_EQ(signer.seen, "SIG");
  EXPECT_EQ(signer.major, 100);
  EXPECT_EQ(signer.minor, -3);

  qvAuthorization forged;
  forged.SetSignatureData("\x01\x01\x00\x01xx", 6);  // names the null provider
  EXPECT_EQ(RaisedIds([&] { qvSecurityManager::VerifySignature(check, qvAbstractedStream(doc), forged); })[0], 16771);
  // The signer is a local object and must leave the manager before the test ends. The count of 1
  // below shows that just one provider remains.
  qvSecurityManager::RemoveProvider(&signer);

  qvArray<qvSecurityProviderId> ids;
  qvSecurityManager::GetProviders(ids);
  EXPECT_EQ(ids.Count(), 1u);
}

// Changes made through either context must show in the other, because copying one does not copy
// its body.
TEST(QvSecurity, ContextsShareTheirBody) {
  qvSecurityContext first;
  qvSecurityContext copy = first;
  copy.SetUserName(qvString(u"clerk"));
  EXPECT_EQ(first.UserName().Equals(qvString(u"clerk")), 1);
  // No user id was set, and the user name is given in its place.
  EXPECT_EQ(first.UserId().Equals(qvString(u"clerk")), 1);
  // Provider 5 is asked for with neither encryption nor signature, and the shared body still names
  // the null provider.
  first.SetSecurity(static_cast<qvSecurityProviderId>(5), 0, 0);
  EXPECT_EQ(copy.ProviderId(), qvNoSecurityProvider);
  copy.SetDisplaySuccess(1);
  EXPECT_EQ(first.DisplayFailure(), 1);
  first.AddRecipient(qvString(u"a@b"));
  EXPECT_EQ(copy.NumRecipients(), 1u);
  qvSecurityManager::Unfulfill(copy);
  EXPECT_EQ(first.Provider(), nullptr);
}

// Three authorizations, one signed, one unsigned and one with an old text signature, are written
// back to back and read in the same order. Each read must consume exactly what its write produced,
// or the next one starts in the wrong place.
TEST(QvSecurity, AuthorizationArchive) {
  ScratchDir dir("qvsecurity");
  qvAuthorization signedOne, unsignedOne, older;
  std::string bytes(200, '\0');
  // The values 0 to 199 include a zero byte and bytes above 0x7F, so a signature handled as text
  // would come back short or changed.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i);
  signedOne.SetSignatureData(bytes.data(), static_cast<unsigned>(bytes.size()));
  older.SetVorlane4Signature(qvString(u"old text"));
  {
    qvStreamFile out;
    out.Open(dir.Name("auth"), qvFileMode::WriteBinary());
    signedOne.Serialize(&out, 0);
    unsignedOne.Serialize(&out, 0);
    older.Serialize(&out, 0);
    out.Close();
  }
  EXPECT_EQ(unsignedOne.Signature().IsEmpty(), 1);
  qvStreamFile in;
  in.Open(dir.Name("auth"), qvFileMode::ReadBinary());
  qvAuthorization a, b, c;
  a.Deserialize(&in);
  b.Deserialize(&in);
  c.Deserialize(&in);
  EXPECT_EQ(std::string(a.SignatureData(), a.SignatureSize()), bytes);
  EXPECT_EQ(a.IsVorlane4(), 0);
  EXPECT_EQ(b.IsSigned(), 0);
  EXPECT_EQ(c.IsVorlane4(), 1);
  EXPECT_EQ(c.Vorlane4Signature().Equals(qvString(u"old text")), 1);
}

TEST(QvSecurity, Passwords) {
  qvPassword narrow("s3cret"), wide(u"s3cret"), empty;
  EXPECT_TRUE(narrow == wide);
  // The length counts bytes of 16-bit text: six characters give 12, even for a password made from
  // 8-bit text.
  EXPECT_EQ(narrow.Length(), 12u);
  EXPECT_STREQ(static_cast<const char*>(wide), "s3cret");
  EXPECT_EQ(empty.Length(), 0u);
  EXPECT_EQ(qvString(empty.Data()).IsEmpty(), 1);
  qvPassword other(u"other");
  EXPECT_TRUE(other != narrow);
  other = narrow;
  EXPECT_TRUE(other == narrow);
  // The cast chooses the 16-bit overload; a null pointer clears the password.
  other.SetData(static_cast<const char16_t*>(nullptr));
  EXPECT_EQ(other.Length(), 0u);
}

// Under an environment the text lives in its page-locked memory; a password made before
// the environment came goes back to the heap it came from.
TEST(QvSecurity, PasswordsInTheEnvironmentsLockedMemory) {
  // Made while no environment is installed, so its text comes from the ordinary heap and the
  // locked heap counts no lock for it.
  auto before = std::make_unique<qvPassword>(u"made before");
  qvMsEnvironment env;
  Installed installed(&env);
  const qvMsUnpagedHeap& heap = env.UnpagedHeap();
  EXPECT_EQ(heap.LockCount(before->Data()), 0u);
  {
    qvPassword p(u"s3cret");
    // Asking for the 8-bit form creates it and adds the second lock counted below, so this has to
    // come before the count.
    const char* narrow = static_cast<const char*>(p);
    EXPECT_STREQ(narrow, "s3cret");
    EXPECT_EQ(heap.LockCount(p.Data()), 2u);  // the text and its 8-bit form share a page
    EXPECT_TRUE(p == qvPassword("s3cret"));
  }
  EXPECT_EQ(heap.LockCount(before->Data()), 0u);
  // Freed while the environment is installed; the memory must still go back to the heap that
  // supplied it.
  before.reset();
  // Destroyed before installed and env, in reverse order of declaration, so its text returns to
  // the locked heap while that still exists.
  qvPassword after(u"x");
  EXPECT_EQ(heap.LockCount(after.Data()), 1u);
}

}  // namespace
