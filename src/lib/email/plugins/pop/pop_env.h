// The SMTP/POP3 transport's mail model: the environment with its settings and POP3
// sessions, the inbox with its message references, messages that are retrieved when first
// used and sent over SMTP, and its address, address list and attachment classes.
//
// Sessions: a listing ends the session before it (QUIT, which is when the server carries
// out deletions) and opens one that the retrievals and deletions of its messages use;
// that session ends with the next listing, CloseListMoreDocs, a listing that found
// nothing, or the log-off. A killed reader leaves its deletions undone (the messages stay,
// and its journal makes a message taken twice harmless). A session that cannot log in
// because another holds the mailbox is tried again every 500 ms, 10 more times. Logon proves the settings with one session and ends it; with the
// usage "sending only" it connects to no POP3 server at all.
//
// A message's identity is its reference: "UIDL " and its unique id when the server lists
// them, else its header block without the lines a server changes ("Status:",
// "boundary=", "X-MIMETrack"), with "#2", "#3" ... for the second and later of twins.
#pragma once

#include <map>
#include <memory>
#include <set>

#include "lib/email/plugins/pop/mail_record.h"
#include "lib/email/plugins/pop/pop3_client.h"
#include "lib/email/qvem52.h"

class qvEmPOP3Folder;
class qvEmPOP3Doc;

struct qvEmPOP3MsgOptions {
  int32_t number = 1;
  int flag = 0;
  int mime = 0;
};

struct qvEmPOP3MsgRef {
  qvString text;
  int32_t index = -1;
};

class qvEmPOP3Env : public qvEmEnv {
 public:
  // Reads the settings when a handler is given.
  explicit qvEmPOP3Env(qvPrefHandler* handler);
  ~qvEmPOP3Env() override;

  void Usage(UsageType usage) override { usage_ = usage; }
  int Logon(const qvString* user, const qvString* password) override;
  int LogonDefault() override;
  void Logoff() override;
  int IsLoggedOn() const override { return loggedOn_; }
  qvString UserName() const override { return user_; }
  int AllowLogout() const override;
  void Initialize() override;
  void UnInitialize() override;
  qvEmFolder* Folder(qvEmFolderCode code) override;
  qvEmDoc* NewDoc() override;
  using qvEmEnv::NewDoc;
  qvEmAddr* NewAddr() override;
  qvEmAddrList* NewAddrList() override;
  qvEmAttach* NewAttach() override;
  qvEmAttachList* NewAttachList() override;
  int Send(qvEmDoc* doc) override;
  // Each returns 1 and changes nothing: the transport asks nobody.
  virtual int EditAddrList(qvEmAddrList* list, qvEmPropCode field);
  virtual int EditMsgOptions(qvEmPOP3MsgOptions* options);
  virtual int LogonPrompt(qvString* smtpServer, qvString* pop3Server, qvString* user, qvString* password,
                          int loggedOn);

  // For the inbox and its messages.
  qvEmPOP3Client& Client();
  void StartSession();
  // raise: a failing QUIT is raised (else dropped).
  void EndSession(bool raise);
  const qvEmPOP3MsgOptions& Options() const { return options_; }
  const qvEmTransportLimits& Limits() const { return limits_; }
  const qvString& SmtpServer() const { return smtpServer_; }
  qvString SenderAddress() const override { return sender_; }
  qvEmPOP3Folder* Inbox() const { return inbox_; }

  // Raises the message for a protocol result (nothing for 0); detail follows the text.
  static void RaiseResult(int code, const qvString& detail);

 private:
  int RunLogon(const qvString* user, const qvString* password);

  int usage_ = 0;
  int initCount_ = 0;
  int loggedOn_ = 0;
  int sessionClosed_ = 0;
  qvString smtpServer_, pop3Server_, user_, password_, sender_;
  qvString settingSmtp_, settingPop3_, settingUser_, settingSender_, settingProfile_;
  qvEmPOP3MsgOptions options_;
  qvEmTransportLimits limits_;
  qvEmPOP3Folder* inbox_ = nullptr;
  qvEmPOP3Client* client_ = nullptr;
};

class qvEmPOP3Folder : public qvEmFolder {
 public:
  explicit qvEmPOP3Folder(qvEmPOP3Env& env) : env_(&env) {}
  ~qvEmPOP3Folder() override;

  void RetrieveCount(unsigned n) override { retrieveCount_ = static_cast<int32_t>(n); }
  int ListDocs(qvPtrCollection<qvEmDoc*>& docs) override;
  int ListMoreDocs(qvPtrCollection<qvEmDoc*>& docs) const override;
  // Also ends the session a listing left open (its deletions take effect).
  void CloseListMoreDocs() const override;
  void ListFolders(qvPtrCollection<qvEmFolder*>& folders) override { folders.SetCount(0); }

  using qvEmStore::GetProperty;
  using qvEmStore::SetProperty;
  int PropertyExists(const qvString&, unsigned) const override { return 0; }
  int GetProperty(qvEmPropCode, int&) const override { return 0; }
  int GetProperty(const qvString&, int&, unsigned) const override { return 0; }
  int GetProperty(qvEmPropCode, long&) const override { return 0; }
  int GetProperty(const qvString&, long&, unsigned) const override { return 0; }
  int GetProperty(qvEmPropCode, qvString&) const override { return 0; }
  int GetProperty(const qvString&, qvString&, unsigned) const override { return 0; }
  int SetProperty(qvEmPropCode, int) override;
  int SetProperty(const qvString&, int, unsigned) override;
  int SetProperty(qvEmPropCode, long) override;
  int SetProperty(const qvString&, long, unsigned) override;
  int SetProperty(qvEmPropCode, const qvString&) override;
  int SetProperty(const qvString&, const qvString&, unsigned) override;
  int DeleteProperty(qvEmPropCode) override;
  int DeleteProperty(const qvString&) override;

  // The messages the folder made that still exist.
  std::size_t KnownCount() const { return messages_.size(); }
  void Forget(qvEmPOP3Doc* doc);
  // Logoff: every known message is detached, its attachments released, one reference
  // dropped.
  void ForgetAll();

 private:
  // Lists up to n messages not yet listed (-1: no limit): whether any was.
  int List(int n, qvPtrCollection<qvEmDoc*>& docs) const;

  qvEmPOP3Env* env_;
  mutable std::map<qvString, qvEmPOP3Doc*> messages_;
  mutable std::set<qvString> listed_;
  int32_t retrieveCount_ = -1;
};

class qvEmPOP3AddrList : public qvEmAddrList {
 public:
  explicit qvEmPOP3AddrList(qvEmPOP3Env& env) : qvEmAddrList(env), env_(&env) {}
  qvEmPOP3AddrList(const qvEmPOP3AddrList& o) : qvEmAddrList(o), env_(o.env_) {}
  // The addresses; the environment stays.
  qvEmPOP3AddrList& operator=(const qvEmPOP3AddrList& o) {
    qvEmAddrList::operator=(o);
    return *this;
  }
  int UserEdit(qvEmPropCode field) override { return env_->EditAddrList(this, field); }
  qvEmAddrList* Clone() const override { return new qvEmPOP3AddrList(*env_); }

 private:
  qvEmPOP3Env* env_;
};

class qvEmPOP3Addr : public qvEmAddr {
 public:
  using qvEmAddr::qvEmAddr;
  int Resolve(qvEmPropCode) override { return 1; }
  qvEmAddr* Clone() const override { return new qvEmPOP3Addr(*this); }
};

class qvEmPOP3Attach : public qvEmAttach {
 public:
  qvEmPOP3Attach() = default;
  explicit qvEmPOP3Attach(const qvString& charset) : charset_(charset) {}
  // Its contents always sit in its current file.
  void SaveFromDoc(const qvFileId&) const override {}
  qvEmAttach* Clone() const override { return new qvEmPOP3Attach(*this); }
  qvString Charset() const override { return charset_; }

 private:
  qvString charset_;
};

class qvEmPOP3Doc : public qvEmDoc {
 public:
  explicit qvEmPOP3Doc(qvEmPOP3Env& env);
  // A listed message.
  qvEmPOP3Doc(qvEmPOP3Env& env, const qvString& subject, const qvString& sender, const qvEmPOP3MsgRef& ref,
              qvEmPOP3Folder* folder);
  ~qvEmPOP3Doc() override;

  using qvEmStore::GetProperty;
  using qvEmStore::SetProperty;
  int PropertyExists(const qvString&, unsigned) const override { return 0; }
  int GetProperty(qvEmPropCode, int&) const override { return 0; }
  int GetProperty(const qvString&, int&, unsigned) const override { return 0; }
  int GetProperty(qvEmPropCode, long&) const override { return 0; }
  int GetProperty(const qvString&, long&, unsigned) const override { return 0; }
  int GetProperty(qvEmPropCode code, qvString& value) const override;
  // The named property "Reference" is the message's identity (see the top of this file),
  // which a reader that must never take one message twice keeps; no other name answers.
  int GetProperty(const qvString& name, qvString& value, unsigned occurrence) const override;
  int SetProperty(qvEmPropCode, int) override { return 0; }
  int SetProperty(const qvString&, int, unsigned) override { return 0; }
  int SetProperty(qvEmPropCode, long) override { return 0; }
  int SetProperty(const qvString&, long, unsigned) override { return 0; }
  int SetProperty(qvEmPropCode code, const qvString& value) override;
  int SetProperty(const qvString&, const qvString&, unsigned) override { return 0; }
  int DeleteProperty(qvEmPropCode) override { return 0; }
  int DeleteProperty(const qvString&) override { return 0; }
  void RemoveRef() override;

  qvEmAddrList& Recipients(qvEmPropCode field) override;
  qvEmAttachList& Attachments() override;
  int EditOptions() override { return env_->EditMsgOptions(&options_); }
  void ReadFlag(int read) override;
  int ReadFlag() const override { return read_; }
  void Copy(const qvEmDoc* other) override;

  const qvEmPOP3MsgRef& Reference() const { return ref_; }
  qvEmPOP3MsgOptions& Options() { return options_; }
  int Loaded() const { return loaded_; }
  void DetachFromFolder() { folder_ = nullptr; }
  // Its header block was over the limit: using its contents raises 26977.
  void HeaderTooLarge() { headerTooLarge_ = true; }
  // Sends the message over SMTP (the environment checks the log-on first).
  void SendMessage();

 protected:
  void DoDelete() override;

 private:
  // Fetches the whole message once (a message no folder listed has nothing to fetch).
  void Retrieve() const;

  qvEmPOP3Env* env_;
  mutable qvString subject_, sender_, text_;
  mutable qvEmPOP3AddrList to_, cc_, bcc_;
  qvEmPOP3MsgOptions options_;
  qvEmPOP3Folder* folder_ = nullptr;
  qvEmPOP3MsgRef ref_;
  mutable int loaded_ = 0;
  mutable int read_ = 0;
  bool headerTooLarge_ = false;
};
