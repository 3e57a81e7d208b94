// The VIM transport's mail model: the environment with its settings, VIM session and call
// worker, the inbox listed by message reference, messages opened when first used and sent
// through VIM, and its address, address list, attachment and address book classes.
//
// Every VIM call goes through a wrapper of the call worker (vim_worker.h); every status
// through CheckVimStatus: a status whose low 16 bits are 0 is success, the statuses of the
// error table raise their messages, any other raises 26900 with VIM's own texts, or 23553
// with the number when VIM has none.
#pragma once

#include <map>
#include <memory>

#include "lib/email/plugins/vim/vim_worker.h"
#include "lib/email/qvem52.h"

class qvEmVimFolder;
class qvEmVimDoc;

struct qvEmVimMsgRef {
  uint32_t high = 0;
  uint32_t low = 0;
  bool operator<(const qvEmVimMsgRef& o) const { return high != o.high ? high < o.high : low < o.low; }
};

// The message options: priority (0 high, 1 normal, 2 low), read receipt, keep a copy.
struct qvEmVimMsgProp {
  long priority = 1;
  int receipt = 0;
  int keepCopy = 0;
};

// VIM's character set for a process code page (16 for any page the table lacks).
uint32_t qvEmVimCharSet(int codePage);
// Raises for a failing status (the session asks VIM for its texts).
void CheckVimStatus(uint32_t status, uint32_t session);

class qvEmVimEnv : public qvEmEnv {
 public:
  explicit qvEmVimEnv(qvPrefHandler* handler);
  ~qvEmVimEnv() override;

  int AllowReadFlagUpdate() override { return 1; }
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
  qvEmAddrBookList* NewAddrBookList() override;
  int Send(qvEmDoc* doc) override;
  int Post(const qvEmDoc*, qvEmFolder*) override;
  // Each returns 1 and changes nothing: the transport asks nobody.
  virtual int EditAddrList(qvEmAddrList* list, qvEmPropCode field);
  virtual int EditMsgOptions(qvEmVimMsgProp* options);
  virtual int LogonPrompt(qvString* path, qvString* user, qvString* password, int loggedOn);

  uint32_t Session() const { return session_; }
  qvEmVimWorker& Worker();
  const qvEmVimMsgProp& DefaultOptions() const { return options_; }
  int IgnorePath() const { return ignorePath_; }

 protected:
  // The store path a logon uses (the test mail system's own setting).
  void StorePath(const qvString& path) { path_ = path; }

 private:
  int RunLogon(const qvString* user, const qvString* password);
  void End();

  int initCount_ = 0;
  int started_ = 0;
  int loggedOn_ = 0;
  qvString path_, user_;
  qvString settingPath_;
  int ignorePath_ = 0;
  int useWorker_ = 0;
  qvEmVimMsgProp options_;
  qvEmVimFolder* inbox_ = nullptr;
  uint32_t session_ = 0;
  qvEmVimWorker* worker_ = nullptr;
};

class qvEmVimFolder : public qvEmFolder {
 public:
  qvEmVimFolder(qvEmVimEnv& env, int32_t batch) : env_(&env), batch_(batch) {}
  ~qvEmVimFolder() override;

  void RetrieveCount(unsigned n) override { batch_ = static_cast<int32_t>(n); }
  int ListDocs(qvPtrCollection<qvEmDoc*>& docs) override;
  int ListMoreDocs(qvPtrCollection<qvEmDoc*>& docs) const override;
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

  uint32_t Container() const { return container_; }
  std::size_t KnownCount() const { return messages_.size(); }
  void Forget(qvEmVimDoc* doc);
  // Logoff: every known message is detached, its attachments released, its VIM message
  // closed and one reference dropped; then the container is closed.
  void ForgetAll();

 private:
  // One listing run (a whole listing without a batch size, else one batch).
  int List(qvPtrCollection<qvEmDoc*>& docs) const;
  void OpenContainer() const;
  void CloseContainer() const;

  qvEmVimEnv* env_;
  mutable uint32_t container_ = 0;
  mutable int open_ = 0;
  mutable port::vim::MsgRef position_;
  mutable std::map<qvEmVimMsgRef, qvEmVimDoc*> messages_;
  int32_t batch_;
};

class qvEmVimAddrList : public qvEmAddrList {
 public:
  explicit qvEmVimAddrList(qvEmVimEnv& env) : qvEmAddrList(env), env_(&env) {}
  qvEmVimAddrList(const qvEmVimAddrList& o) : qvEmAddrList(o), env_(o.env_) {}
  qvEmVimAddrList& operator=(const qvEmVimAddrList& o) {
    qvEmAddrList::operator=(o);
    return *this;
  }
  int UserEdit(qvEmPropCode field) override;
  qvEmAddrList* Clone() const override { return new qvEmVimAddrList(*env_); }

 private:
  qvEmVimEnv* env_;
};

class qvEmVimAddr : public qvEmAddr {
 public:
  explicit qvEmVimAddr(qvEmVimEnv& env) : qvEmAddr(env), env_(&env) {}
  int Resolve(qvEmPropCode field) override;
  qvEmAddr* Clone() const override { return new qvEmVimAddr(*this); }

 private:
  qvEmVimEnv* env_;
};

class qvEmVimAttach : public qvEmAttach {
 public:
  explicit qvEmVimAttach(qvEmVimEnv& env) : env_(&env) {}
  qvEmVimAttach(qvEmVimEnv& env, uint32_t message, const port::vim::MsgRef& item)
      : env_(&env), message_(message), item_(item), received_(1) {}
  void SaveFromDoc(const qvFileId& file) const override;
  qvEmAttach* Clone() const override { return new qvEmVimAttach(*this); }

 private:
  qvEmVimEnv* env_;
  uint32_t message_ = 0;
  port::vim::MsgRef item_;
  int received_ = 0;
};

class qvEmVimAddrBook : public qvEmAddrBook {
 public:
  qvEmVimAddrBook(qvEmVimEnv& env, const qvString& name, const qvString& openName)
      : qvEmAddrBook(env, name), env_(&env), openName_(openName) {}
  ~qvEmVimAddrBook() override;
  qvEmAddrList* Lookup(const qvString* prefix, int maxCount, void* progress) override;

 private:
  qvEmVimEnv* env_;
  qvString openName_;
  int opened_ = 0;
  uint32_t book_ = 0;
};

class qvEmVimDoc : public qvEmDoc {
 public:
  explicit qvEmVimDoc(qvEmVimEnv& env);
  // A listed message.
  qvEmVimDoc(qvEmVimEnv& env, const qvString& subject, const qvString& sender, const qvEmVimMsgRef& ref,
             qvEmVimFolder* folder, int read);
  ~qvEmVimDoc() override;

  using qvEmStore::GetProperty;
  using qvEmStore::SetProperty;
  int PropertyExists(const qvString&, unsigned) const override { return 0; }
  int GetProperty(qvEmPropCode code, int& value) const override;
  int GetProperty(const qvString&, int&, unsigned) const override { return 0; }
  int GetProperty(qvEmPropCode code, long& value) const override;
  int GetProperty(const qvString&, long&, unsigned) const override { return 0; }
  int GetProperty(qvEmPropCode code, qvString& value) const override;
  int GetProperty(const qvString&, qvString&, unsigned) const override { return 0; }
  int SetProperty(qvEmPropCode code, int value) override;
  int SetProperty(const qvString&, int, unsigned) override { return 0; }
  int SetProperty(qvEmPropCode code, long value) override;
  int SetProperty(const qvString&, long, unsigned) override { return 0; }
  int SetProperty(qvEmPropCode code, const qvString& value) override;
  int SetProperty(const qvString&, const qvString&, unsigned) override { return 0; }
  int DeleteProperty(qvEmPropCode) override { return 0; }
  int DeleteProperty(const qvString&) override { return 0; }
  void RemoveRef() override;

  qvEmAddrList& Recipients(qvEmPropCode field) override;
  qvEmAttachList& Attachments() override;
  int EditOptions() override;
  void ReadFlag(int read) override;
  int ReadFlag() const override { return read_; }
  void Copy(const qvEmDoc* other) override;

  const qvEmVimMsgRef& Reference() const { return ref_; }
  void DetachFromFolder() { folder_ = nullptr; }
  // Closes the VIM message when it is open.
  void CloseMessage();
  // Sends the message in the session (the environment checks the log-on first).
  void SendMessage(uint32_t session);

 protected:
  void DoDelete() override;

 private:
  // Opens a listed message once: recipients, attachments, text.
  void Open() const;

  qvEmVimEnv* env_;
  mutable qvString subject_, sender_, text_;
  mutable qvEmVimAddrList to_, cc_, bcc_;
  qvEmVimMsgProp options_;
  qvEmVimFolder* folder_ = nullptr;
  qvEmVimMsgRef ref_;
  mutable uint32_t message_ = 0;
  mutable int opened_ = 0;
  int read_ = 0;
};
