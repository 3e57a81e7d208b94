// An in-memory transport for the forms exchange tests and fuzz target: messages that keep
// their properties, recipients and attachments; an inbox that lists the messages put in
// it (all at once or in batches); an environment that records every message sent (its
// subject, recipients, text and a kept copy of each attachment's file).
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lib/core/charconv.h"
#include "lib/email/qvem52.h"
#include "lib/formsexchange/qvfxl52.h"
#include "lib/platform/stream_file.h"
#include "lib/platform/tests/raised_ids.h"

// The first message id a call raises, 0 when it raises nothing.
template <class F>
int RaisedId(F&& f) {
  const std::vector<int> ids = RaisedIds(f);
  // Later ids are dropped, so a call that raises 5 and then 9 gives 5, and a test that compares
  // with one number says nothing about what follows the first.
  return ids.empty() ? 0 : ids[0];
}

inline std::string FxUtf8(const qvString& s) {
  const std::unique_ptr<qvCharConverter> utf8(qvCharConverter::Default()->Clone(u"UTF-8"));
  // The conversion runs twice: with no buffer it only returns the number of bytes needed, then the
  // second call fills a string of exactly that size. The length is counted in bytes, which for
  // text beyond ASCII is more than s.Length().
  const uint32_t n = utf8->ConvertToMB(nullptr, 0, s, s.Length());
  std::string out(n, '\0');
  utf8->ConvertToMB(out.data(), n, s, s.Length());
  return out;
}

inline qvString FxText(const std::string& s) {
  const std::unique_ptr<qvCharConverter> utf8(qvCharConverter::Default()->Clone(u"UTF-8"));
  // The byte count is passed along with the pointer, so the length comes from the std::string and
  // not from a search for a terminator.
  return qvString(s.c_str(), static_cast<uint32_t>(s.size()), utf8.get());
}

// The way back from FxId: the file id's user name as UTF-8, ready for the standard file functions.
inline std::string FxPath(const qvFileId& f) { return FxUtf8(f.UserName()); }

// Binary mode keeps the bytes as they are on disk, which the byte-for-byte comparisons rely on. A
// file that cannot be opened reads as "", the same as an empty one.
inline std::string FxReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void FxWriteFile(const std::string& path, const std::string& bytes) {
  // The stream is a temporary that closes at the end of the statement, so the contents are on file
  // before the function returns. A file already at the path is replaced.
  std::ofstream(path, std::ios::binary) << bytes;
}

class FxAttach : public qvEmAttach {
 public:
  // Attachments of this transport always name a current file; nothing is held elsewhere.
  void SaveFromDoc(const qvFileId&) const override {}
  qvEmAttach* Clone() const override { return new FxAttach(*this); }
};

class FxAddrList : public qvEmAddrList {
 public:
  using qvEmAddrList::qvEmAddrList;
  // The new list is built on the same environment first and then takes the entries by assignment.
  // The caller owns the result.
  qvEmAddrList* Clone() const override {
    auto* copy = new FxAddrList(*Env());
    *copy = *this;
    return copy;
  }
};

// A message held in memory. Properties live in two maps by property code, one for numbers and one
// for texts; the overloads that take a property name store nothing and return 0. Messages are
// reference counted and delete themselves, so they must be made with new.
class FxDoc : public qvEmDoc {
 public:
  explicit FxDoc(qvEmEnv& env) : qvEmDoc(env), to_(env), cc_(env), bcc_(env) {}
  using qvEmStore::GetProperty;
  using qvEmStore::SetProperty;
  int PropertyExists(const qvString&, unsigned) const override { return 0; }
  // An absent property returns 0 and leaves v as it was. The int and long overloads read the same
  // map, so a number set through one can be read through the other.
  int GetProperty(qvEmPropCode c, int& v) const override {
    auto it = numbers.find(c);
    if (it == numbers.end()) return 0;
    v = static_cast<int>(it->second);
    return 1;
  }
  int GetProperty(const qvString&, int&, unsigned) const override { return 0; }
  int GetProperty(qvEmPropCode c, long& v) const override {
    auto it = numbers.find(c);
    if (it == numbers.end()) return 0;
    v = it->second;
    return 1;
  }
  int GetProperty(const qvString&, long&, unsigned) const override { return 0; }
  int GetProperty(qvEmPropCode c, qvString& v) const override {
    auto it = texts.find(c);
    if (it == texts.end()) return 0;
    v = it->second;
    return 1;
  }
  int GetProperty(const qvString&, qvString&, unsigned) const override { return 0; }
  int SetProperty(qvEmPropCode c, int v) override { return numbers[c] = v, 1; }
  int SetProperty(const qvString&, int, unsigned) override { return 0; }
  int SetProperty(qvEmPropCode c, long v) override { return numbers[c] = v, 1; }
  int SetProperty(const qvString&, long, unsigned) override { return 0; }
  int SetProperty(qvEmPropCode c, const qvString& v) override { return texts[c] = v, 1; }
  int SetProperty(const qvString&, const qvString&, unsigned) override { return 0; }
  // Each erase returns how many entries it removed, so the result is 1 when either map held the
  // code and 0 when neither did.
  int DeleteProperty(qvEmPropCode c) override { return texts.erase(c) + numbers.erase(c) > 0; }
  int DeleteProperty(const qvString&) override { return 0; }
  // The base class lowers the count, and the message deletes itself once it reaches zero. Nothing
  // may touch the object after that, which is why the delete comes last.
  void RemoveRef() override {
    qvEmStore::RemoveRef();
    if (RefCount() == 0) delete this;
  }
  qvEmAddrList& Recipients(qvEmPropCode field) override {
    // Any field code other than cc and bcc gets the To list, so an unexpected code does not fail
    // here.
    return field == qvEmCc ? cc_ : field == qvEmBcc ? bcc_ : to_;
  }
  int EditOptions() override { return 0; }
  void ReadFlag(int r) override { read = r; }
  int ReadFlag() const override { return read; }
  // The source must be an FxDoc too, as the cast is unchecked. Properties, the three recipient
  // lists and the attachments are taken over; the read flag is not, so the target keeps its own.
  void Copy(const qvEmDoc* other) override {
    const auto* o = static_cast<const FxDoc*>(other);
    texts = o->texts;
    numbers = o->numbers;
    to_ = o->to_, cc_ = o->cc_, bcc_ = o->bcc_;
    Attachments() = const_cast<FxDoc*>(o)->Attachments();
  }

  // Public so that tests can set and inspect properties without going through the overloads.
  std::map<int, qvString> texts;
  std::map<int, long> numbers;
  int read = 0;

 protected:
  // Deleting a message of this store only marks it.
  void DoDelete() override {}

 private:
  FxAddrList to_, cc_, bcc_;
};

class FxFolder : public qvEmFolder {
 public:
  using qvEmStore::GetProperty;
  using qvEmStore::SetProperty;
  ~FxFolder() override {
    // Gives back the reference taken in Add. A message that a test or a form still holds lives on
    // after the folder.
    for (qvEmDoc* d : docs) d->RemoveRef();
  }
  int PropertyExists(const qvString&, unsigned) const override { return 0; }
  int GetProperty(qvEmPropCode, int&) const override { return 0; }
  int GetProperty(const qvString&, int&, unsigned) const override { return 0; }
  int GetProperty(qvEmPropCode, long&) const override { return 0; }
  int GetProperty(const qvString&, long&, unsigned) const override { return 0; }
  int GetProperty(qvEmPropCode, qvString&) const override { return 0; }
  int GetProperty(const qvString&, qvString&, unsigned) const override { return 0; }
  int SetProperty(qvEmPropCode, int) override { return 0; }
  int SetProperty(const qvString&, int, unsigned) override { return 0; }
  int SetProperty(qvEmPropCode, long) override { return 0; }
  int SetProperty(const qvString&, long, unsigned) override { return 0; }
  int SetProperty(qvEmPropCode, const qvString&) override { return 0; }
  int SetProperty(const qvString&, const qvString&, unsigned) override { return 0; }
  int DeleteProperty(qvEmPropCode) override { return 0; }
  int DeleteProperty(const qvString&) override { return 0; }
  // A count of 0 makes ListDocs hand over everything at once; any other count makes ListMoreDocs
  // deliver that many at a time.
  void RetrieveCount(unsigned n) override { batch = n; }
  // Starts a listing from the front. With a batch size set it succeeds with an empty result and
  // leaves the messages to ListMoreDocs. Each message handed out carries a reference that the
  // receiver has to release.
  int ListDocs(qvPtrCollection<qvEmDoc*>& out) override {
    out.SetCount(0);
    listed = 0;
    if (batch) return 1;
    for (qvEmDoc* d : docs) d->IncrementRef(), out.Append(d);
    listed = docs.size();
    return 1;
  }
  // Appends the next batch and returns whether more remain. With three messages and a batch of 2,
  // the first call appends two and returns 1, the second appends one and returns 0. The position
  // is kept in listed, which is mutable because this method is const.
  int ListMoreDocs(qvPtrCollection<qvEmDoc*>& out) const override {
    ++batches;
    for (unsigned i = 0; i < batch && listed < docs.size(); ++i, ++listed) {
      docs[listed]->IncrementRef();
      out.Append(docs[listed]);
    }
    return listed < docs.size();
  }
  void ListFolders(qvPtrCollection<qvEmFolder*>& f) override { f.SetCount(0); }
  // Puts a message in the folder (the folder holds one reference).
  FxDoc* Add(FxDoc* d) {
    // The returned pointer is borrowed: the reference taken here belongs to the folder and is
    // released in its destructor.
    d->IncrementRef();
    docs.push_back(d);
    return d;
  }

  std::vector<qvEmDoc*> docs;
  unsigned batch = 0;
  mutable size_t listed = 0;
  // Counts the calls to ListMoreDocs, including those that append nothing.
  mutable int batches = 0;
};

// What the transport took of one message sent.
struct FxSent {
  // from: the message's sender, else the environment's sender address, as a transport
  // takes it for the From header and the envelope.
  std::string subject, from, to, cc, bcc, text, messageClass;
  // Runs parallel to files: the same index in both describes one attachment.
  std::vector<std::string> names;  // each attachment's original name
  std::vector<std::string> files;  // a kept copy of each attachment's file
};

class FxEnv : public qvEmEnv {
 public:
  explicit FxEnv(const std::string& keep) : keep_(keep) {}
  // Lets go of the inbox while the environment's other members still exist, since the messages in
  // it were built with this environment.
  ~FxEnv() override { inbox.reset(); }
  int Logon(const qvString*, const qvString*) override { return 1; }
  int LogonDefault() override { return 1; }
  void Logoff() override {}
  int IsLoggedOn() const override { return 1; }
  qvString UserName() const override { return FxText(user); }
  qvString SenderAddress() const override { return FxText(sender.empty() ? user : sender); }
  int AllowReadFlagUpdate() override { return 1; }
  // Every folder code leads to the one inbox, which is created on first use and stays owned by the
  // environment. Until then the inbox member is null.
  qvEmFolder* Folder(qvEmFolderCode) override {
    if (!inbox) inbox = std::make_unique<FxFolder>();
    return inbox.get();
  }
  qvEmDoc* NewDoc() override {
    auto* d = new FxDoc(*this);
    // The caller gets the message with a reference of its own to release, unlike Receive, whose
    // result is held by the inbox alone.
    d->IncrementRef();
    return d;
  }
  qvEmAddr* NewAddr() override { return new qvEmAddr(*this); }
  qvEmAddrList* NewAddrList() override { return new FxAddrList(*this); }
  qvEmAttach* NewAttach() override { return new FxAttach(); }
  qvEmAttachList* NewAttachList() override { return new qvEmAttachList(*this); }
  int Send(qvEmDoc* doc) override {
    // A refused send returns 0 and leaves no record, so the size of sent counts only accepted
    // messages.
    if (refuse) return 0;
    FxSent s;
    qvString v;
    if (doc->GetProperty(qvEmSubject, v)) s.subject = FxUtf8(v);
    // The message's own sender wins if it is present and not blank; otherwise the environment's
    // address stands in.
    s.from = doc->GetProperty(qvEmSenderName, v) && !v.IsEmpty() ? FxUtf8(v) : FxUtf8(SenderAddress());
    if (doc->GetProperty(qvEmText, v)) s.text = FxUtf8(v);
    if (doc->GetProperty(qvEmMessageClass, v)) s.messageClass = FxUtf8(v);
    s.to = FxUtf8(doc->Recipients(qvEmTo).Names(nullptr));
    s.cc = FxUtf8(doc->Recipients(qvEmCc).Names(nullptr));
    s.bcc = FxUtf8(doc->Recipients(qvEmBcc).Names(nullptr));
    for (unsigned i = 0; i < doc->Attachments().Size(); ++i) {
      const qvEmAttach& a = doc->Attachments()[i];
      s.names.push_back(FxUtf8(a.OriginalFile().FileExt()));
      // The number of messages sent so far makes the name unique, as this one is not yet in the
      // list: the second attachment of the first message is kept as sent0_1.
      const std::string kept = keep_ + "/sent" + std::to_string(sent.size()) + "_" + std::to_string(i);
      // The file is copied during the call so that tests can read it even after the sender has
      // deleted its own. A missing file makes copy_file throw, and the message is then not
      // recorded.
      std::filesystem::copy_file(FxPath(a.CurrentFile()), kept, std::filesystem::copy_options::overwrite_existing);
      s.files.push_back(kept);
    }
    sent.push_back(s);
    return 1;
  }
  // A message in the inbox carrying a copy of the file under the given original name.
  FxDoc* Receive(const std::string& subject, const std::vector<std::pair<std::string, std::string>>& attachments,
                 const std::string& from = "") {
    // Called only for its side effect: it makes sure the inbox exists before Add uses it.
    Folder(qvEmInbox);
    FxDoc* d = new FxDoc(*this);
    d->texts[qvEmSubject] = FxText(subject);
    if (!from.empty()) d->texts[qvEmSenderName] = FxText(from);
    for (const auto& [name, file] : attachments) {
      // The counter runs over all attachments received, so two of the same name get separate
      // files, such as in0_form.qvm and in1_form.qvm. The name becomes part of the path and must
      // therefore be a plain file name.
      const std::string copy = keep_ + "/in" + std::to_string(received_++) + "_" + name;
      std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
      const qvFileId current(FxText(copy));
      // The attachment shows the given name as its original one, while its contents come from the
      // copy.
      d->Attachments().Add(qvFileId(FxText(name)), 1, &current);
    }
    return inbox->Add(d);
  }

  std::vector<FxSent> sent;
  std::unique_ptr<FxFolder> inbox;
  int refuse = 0;
  std::string user = "clerk@example.org";  // the login
  std::string sender;                      // the address sent from; empty: the login

 private:
  std::string keep_;
  int received_ = 0;
};

// A directory of the test's own, removed with what is in it.
class FxDir {
 public:
  FxDir() {
    // A writable array, because mkdtemp puts the final name in place of the X characters.
    char pattern[] = "/tmp/qvfx_test.XXXXXX";
    const char* made = mkdtemp(pattern);
    path_ = made ? made : "/tmp";
  }
  ~FxDir() {
    std::error_code ec;
    // The error_code overload reports failure without throwing, which matters in a destructor.
    std::filesystem::remove_all(path_, ec);
  }
  // Two objects with the same path would both remove the directory, so copying is ruled out.
  FxDir(const FxDir&) = delete;
  FxDir& operator=(const FxDir&) = delete;
  const std::string& path() const { return path_; }
  // Writes the bytes under the name and returns the full path. A second call with the same name
  // overwrites the first file.
  std::string File(const std::string& name, const std::string& bytes) const {
    const std::string p = path_ + "/" + name;
    FxWriteFile(p, bytes);
    return p;
  }

 private:
  std::string path_;
};

inline qvFileId FxId(const std::string& path) { return qvFileId(FxText(path)); }
