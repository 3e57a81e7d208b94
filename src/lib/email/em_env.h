// The root of the mail model: the mail environment qvEmEnv (one per loaded transport
// plug-in: login state, settings, the factory of folders, messages, addresses and
// attachments, the sender of messages), the codes every mail object speaks in, the
// preference functions, the error-table function, and the plug-in library's factory and
// load/unload rules (qvPnpDllImpl, qvEmPlugInLibrary).
//
// A plug-in library's life:
//
//   load      static initialisation builds the factory and the library state
//   first QvGetPnpObj(handler)   keeps the handler, makes the environment (it reads its
//             settings from that handler); later calls return the same environment and
//             drop nothing, keep nothing
//   host      PnpSetup (process default), AllowInteractive(0), Initialize, Logon, work,
//             Logoff, UnInitialize
//   unload    the library state's destructor: PnpCleanup, delete the environment, delete
//             the handler (everything the environment made is released before)
#pragma once

#include <cstdint>
#include <new>

#include "lib/core/dependency.h"
#include "lib/core/ptr_array.h"
#include "lib/core/qvstring.h"
#include "lib/platform/pnp.h"

class qvPrefHandler;
class qvEmFolder;
class qvEmDoc;
class qvEmAddr;
class qvEmAddrList;
class qvEmAddrBookList;
class qvEmAttach;
class qvEmAttachList;
class qvEmMessageWrap;

// The standard message properties (0 to 7) and options (8 to 10).
enum qvEmPropCode : int {
  qvEmSubject = 0,
  qvEmSenderName = 1,
  qvEmSenderAddress = 2,
  qvEmTo = 3,
  qvEmCc = 4,
  qvEmBcc = 5,
  qvEmText = 6,
  qvEmMessageClass = 7,
  qvEmPriority = 8,
  qvEmKeepCopy = 9,
  qvEmReadReceipt = 10
};
enum qvEmPriorityCode : int { qvEmPriorityHigh = 0, qvEmPriorityNormal = 1, qvEmPriorityLow = 2 };
// 2, the root, only the MAPI transport has.
enum qvEmFolderCode : int { qvEmInbox = 0, qvEmOutbox = 1, qvEmRoot = 2 };

// One row of a plug-in's error table; a row with code 0 ends the table.
struct qvEmErrItem {
  uint32_t code;
  uint16_t id;
};

class qvEmEnv : public qvPnpObj, public qvDependencySubject {
 public:
  // 2 is sending only; other values are passed through.
  enum UsageType : int { kUsageDefault = 0, kUsageReadWrite = 1, kUsageSendOnly = 2 };
  // Kinds of names for TranslateName; the base translates nothing.
  enum NameType : int { kNameDisplay = 0, kNameAddress = 1 };

  qvEmEnv();
  qvEmEnv(const qvEmEnv&) = delete;
  qvEmEnv& operator=(const qvEmEnv&) = delete;
  ~qvEmEnv() override;

  qvObj* NewInstance() const override { return nullptr; }
  uint16_t Type() const override { return 0; }
  void PnpSetup() override { Default(this); }
  void PnpCleanup() override { Default(nullptr); }
  virtual int AllowReadFlagUpdate() { return 0; }
  virtual void Usage(UsageType) {}
  virtual int Logon(const qvString* user, const qvString* password) = 0;
  virtual int LogonDefault() = 0;
  virtual void Logoff() = 0;
  virtual int IsLoggedOn() const = 0;
  virtual qvString UserName() const = 0;
  // The address messages are sent from; the user name where the transport has no other.
  virtual qvString SenderAddress() const { return UserName(); }
  virtual int AllowLogout() const { return IsLoggedOn(); }
  virtual void Initialize() {}
  virtual void UnInitialize() {}
  virtual int TranslateName(qvString& name, NameType from, NameType to) const;
  virtual int HasFXSupport() const { return 0; }
  virtual int HasPostSupport() const { return 0; }
  virtual qvString Name() const { return qvString(u""); }
  virtual void FreeBuffer(void*) const {}
  // The environment makes the folder on first use and keeps one counted reference to it.
  virtual qvEmFolder* Folder(qvEmFolderCode code) = 0;
  virtual qvEmDoc* NewDoc(qvEmMessageWrap* wrap);
  // A new empty message whose one counted reference the caller holds.
  virtual qvEmDoc* NewDoc() = 0;
  virtual qvEmAddr* NewAddr() = 0;
  virtual qvEmAddrList* NewAddrList() = 0;
  virtual qvEmAttach* NewAttach() = 0;
  virtual qvEmAttachList* NewAttachList() = 0;
  virtual qvEmAddrBookList* NewAddrBookList();
  // Non-zero when sent; failures are raised.
  virtual int Send(qvEmDoc* doc) = 0;
  virtual int Post(const qvEmDoc* doc, qvEmFolder* folder);
  virtual int UniqueProperties() { return 0; }
  virtual int HasUniqueProperties() { return 0; }
  virtual qvEmDoc* COMEmCreateDoc(void*) { return nullptr; }
  virtual qvEmAddr* COMEmCreateAddr(void*) { return nullptr; }
  virtual qvEmAddrList* COMEmCreateAddrList(void*) { return nullptr; }
  virtual qvEmAttach* COMEmCreateAttach(void*) { return nullptr; }
  virtual qvEmAttachList* COMEmCreateAttachList(void*) { return nullptr; }

  static qvEmEnv* Default() { return smpoDefault; }
  // Set under the process mutex.
  static void Default(qvEmEnv* env);
  static uint16_t PropertyResource(qvEmPropCode code);
  static uint16_t FolderResource(qvEmFolderCode code);

  void AllowInteractive(int on) { interactive_ = on; }
  int AllowInteractive() const { return interactive_; }
  uint32_t EnvNumber() const { return number_; }

  bool operator==(const qvEmEnv& o) const { return number_ == o.number_; }
  bool operator!=(const qvEmEnv& o) const { return !(*this == o); }

 protected:
  // Raises 23562 when the environment may not talk to a user.
  void TryInteractive() const;
  // Logs on with the stored settings when not logged on; raises 23554 when that fails.
  void EnsureLoggedIn();

 private:
  static uint32_t moEnvNumber;
  static qvEmEnv* smpoDefault;

  int interactive_ = 1;
  uint32_t number_ = 0;
};

// The preference functions: a setting read from a handler by its section and key ids,
// the default when the store lacks it or holds an empty text; they never raise.
long qvEmPrefNum(qvPrefHandler* handler, uint16_t section, uint16_t key, long defaultValue);
int qvEmPrefBool(qvPrefHandler* handler, uint16_t section, uint16_t key, int defaultValue);
qvString qvEmPrefString(qvPrefHandler* handler, uint16_t section, uint16_t key);
// Raises the message of the table's row for code, else 23553 with the code.
[[noreturn]] void QvEmThrow(unsigned long code, const qvEmErrItem* table);

// The factory of a plug-in's environment class: a new Env made with the handler that the
// library state keeps, or null when it cannot be made.
template <class Env>
class qvPnpDllImpl : public qvPnpDll {
 public:
  explicit qvPnpDllImpl(qvPrefHandler*& handler) : handler_(handler) {}
  qvPnpObj* Create() override {
    try {
      return new (std::nothrow) Env(handler_);
    } catch (...) {
      return nullptr;
    }
  }

 private:
  qvPrefHandler*& handler_;
};

// The statics of one plug-in library (on Linux the library's load is its attach, so no
// module handle is kept): its factory, its environment and
// the handler its host handed over. Defined once per library, after the factory, so that
// its destructor (the unload sequence) runs while the factory still exists.
class qvEmPlugInLibrary {
 public:
  qvEmPlugInLibrary(qvPnpDll* factory, qvPrefHandler*& handler);
  qvEmPlugInLibrary(const qvEmPlugInLibrary&) = delete;
  qvEmPlugInLibrary& operator=(const qvEmPlugInLibrary&) = delete;
  // PnpCleanup and delete the environment, then delete the handler; never throws.
  ~qvEmPlugInLibrary();

  // What QvGetPnpObj answers: the environment, made on the first call with handler (which
  // the library then owns); a later call's handler is neither kept nor deleted (the
  // caller keeps it). Null without a factory or when the factory makes nothing.
  qvPnpObj* GetPnpObj(qvPrefHandler* handler) noexcept;

 private:
  qvPnpDll* factory_;
  qvPrefHandler*& handler_;
  qvPnpObj* env_ = nullptr;
};
