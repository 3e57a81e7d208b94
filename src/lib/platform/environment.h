// qvEnvironment: the process environment through which the class libraries reach the
// platform. A program installs one with qvEnvironment::Default(env) before it uses the
// libraries (the string cache, the static mutexes and the thread events come from it) and
// owns it, with its preference map, until exit.
//
// qvMsEnvironment is the platform's environment. It runs without a user: a message box
// writes its caption and text to standard error and gives the answer that does nothing
// (no, cancel, abort, else OK); a program with a real dialog installs an environment of its
// own. Its page-locked ("unpaged") memory comes from a private heap whose pages hold
// nothing but such blocks.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "lib/core/charconv.h"
#include "lib/core/qvobj.h"
#include "lib/core/qvstring.h"
#include "lib/platform/fileid.h"
#include "lib/platform/mutex.h"

class qvPrefMap;
class qvPrefHandler;
class qvPreference;
class qvPrefSet;
class qvPrefPage;
class qvPrefBinValue;
class qvUnitSpan;
class qvDate;
class qvStructFileImpl;
class qvResolverImpl;
class qvStreamFileImpl;
class qvStreamVariant;

enum eMBReturnID : int32_t {
  kMBAbort = 0,
  kMBCancel = 1,
  kMBIgnore = 2,
  kMBNo = 3,
  kMBOk = 4,
  kMBRetry = 5,
  kMBYes = 6,
  kMBOther = 7,
};

class qvEnvironment : public qvObj {
 public:
  qvEnvironment() = default;
  qvEnvironment(const qvEnvironment&) = default;
  qvEnvironment& operator=(const qvEnvironment&) = default;

  int IsDerivedFrom(uint16_t type) const override { return qvObj::IsDerivedFrom(type); }
  virtual eMBReturnID MsgBox(const qvString& text, int style, int n, const qvString& caption) = 0;
  virtual qvPrefHandler* NewPrefHandler() const { return nullptr; }
  virtual const qvCharConverter* CharConverter() const = 0;
  // Stored under the default environment's mutex.
  virtual void SetExecutableName(const qvString& name);
  virtual qvMutex* NewMutex() const = 0;
  virtual qvEvent* NewEvent(qvEvent::ResetType t) const = 0;
  virtual qvMutex* Mutex() = 0;
  virtual qvFileId ExecutablePath() = 0;
  virtual qvResolverImpl* NewResolverImpl() const { return nullptr; }
  virtual qvStreamFileImpl* NewStreamFileImplFor(const qvStreamVariant& v) const = 0;
  // Throws qvExMemory when no locked block can be had.
  virtual void* NewUnpagedMemory(uint32_t size) const = 0;
  virtual void FreeUnpagedMemory(void* p) const = 0;
  virtual long ParentWindow() { return 0; }

  qvPrefMap* PrefMap() const { return prefMap_; }
  void PrefMap(qvPrefMap* map);
  // A copy taken under the default environment's mutex: another thread may set it.
  qvString ExecutableName() const;

  // Preference look-ups through the map (the default, or none, without one).
  qvPreference* Pref(uint16_t id) const;
  int PrefBool(uint16_t id, int fallback) const;
  int32_t PrefNum(uint16_t id, int32_t fallback) const;
  qvString PrefString(uint16_t id) const;
  qvString PrefString(uint16_t id, const qvString& fallback) const;
  qvUnitSpan PrefUnitSpan(uint16_t id) const;
  qvUnitSpan PrefUnitSpan(uint16_t id, const qvUnitSpan& fallback) const;
  qvPrefBinValue PrefBinary(uint16_t id) const;
  const qvPrefSet* PrefSet(uint16_t id) const;
  const qvPrefPage* PrefPage(uint16_t id) const;

  int GetResourceString(uint16_t id, qvString* text) const { return text->LoadResource(id); }
  // Dates in the user's default locale; StringToDate raises 17188 with the text when the
  // locale's pictures do not read it. The bias is in minutes west of UTC.
  qvDate StringToDate(const qvString& text);
  qvString DateToString(const qvDate& date);
  int32_t TimeZoneOffset() const;
  // Under this environment's mutex: a new mutex in slot when it holds none.
  void StaticMutex(qvMutex*& slot);

  static qvEnvironment* Default();
  // The default environment's mutex; the process default mutex while none is installed,
  // so that what it guards stays guarded in a program that set up no environment.
  static qvMutex* DefaultMutex();
  // Installs env and gives the string cache its mutex.
  static void Default(qvEnvironment* env);
  static int DesignTime();
  static void DesignTime(int on);
  // A copy taken under the default environment's mutex: another thread may set it.
  static qvString CommandLine();
  static void CommandLine(const qvString& line);
  static long DefaultParentWindow();
  static int DefaultGetResourceString(uint16_t id, qvString* text) { return text->LoadResource(id); }
  static int DefaultGetResourceString(uint16_t id, qvString* text, const qvString& fallback);
  static qvPrefMap* DefaultPrefMap();
  static qvPreference* DefaultPref(uint16_t id);
  static int DefaultPrefBool(uint16_t id, int fallback);
  static int32_t DefaultPrefNum(uint16_t id, int32_t fallback);
  static qvString DefaultPrefString(uint16_t id);
  static qvString DefaultPrefString(uint16_t id, const qvString& fallback);
  static qvUnitSpan DefaultPrefUnitSpan(uint16_t id);
  static qvUnitSpan DefaultPrefUnitSpan(uint16_t id, const qvUnitSpan& fallback);
  static qvPrefBinValue DefaultPrefBinary(uint16_t id);
  static const qvPrefSet* DefaultPrefSet(uint16_t id);
  static const qvPrefPage* DefaultPrefPage(uint16_t id);
  // None without a default environment.
  static qvPrefHandler* DefaultNewPrefHandler();
  static qvResolverImpl* DefaultNewResolverImpl();
  static qvStreamFileImpl* DefaultNewStreamFileImplFor(const qvStreamVariant& v);
  // These do not ask the default environment.
  static qvFileIdImpl* DefaultNewFileIdImpl() { return new qvMsFileIdImpl(); }
  static qvFileIdImpl* DefaultNewFileIdImpl(const qvString& text) { return new qvMsFileIdImpl(text); }
  static qvStreamFileImpl* DefaultNewStreamFileImpl();
  // A new, unopened compound-file implementation for a structured file.
  static qvStructFileImpl* DefaultNewStructFileImpl();

 private:
  qvPrefMap* prefMap_ = nullptr;  // not owned
  qvThreadSafeString executableName_;
};

// Page-locked memory: blocks from private mappings (never in a core dump), each page
// locked while any block on it lives, counted per page. A block is preceded by a 16-byte
// header whose first 4 bytes hold the size asked for; the header keeps the caller's
// address aligned as the heap's is.
class qvMsUnpagedHeap {
 public:
  static constexpr uint32_t kHeader = 16;

  qvMsUnpagedHeap();
  ~qvMsUnpagedHeap();
  qvMsUnpagedHeap(const qvMsUnpagedHeap&) = delete;
  qvMsUnpagedHeap& operator=(const qvMsUnpagedHeap&) = delete;

  void* Allocate(uint32_t size);
  // The caller's bytes are wiped before the block goes back. None does nothing.
  void Free(void* p);
  // How many live blocks hold the page of address (0: not locked).
  uint32_t LockCount(const void* address) const;
  size_t PageSize() const { return pageSize_; }

 private:
  struct Region {
    char* base;
    size_t length;
  };
  char* Carve(size_t bytes);
  void Return(char* block, size_t bytes);
  bool LockPage(uintptr_t page);
  bool UnlockPage(uintptr_t page);
  bool LockRange(const char* a, size_t n);
  void UnlockRange(const char* a, size_t n);

  std::map<uintptr_t, uint32_t> locks_;  // page number -> live blocks on it
  std::map<char*, size_t> free_;         // free spans by address
  std::vector<Region> regions_;
  size_t pageSize_;
  mutable std::mutex mutex_;
};

class qvMsEnvironment : public qvEnvironment {
 public:
  static constexpr uint16_t kTypeId = 16584;
  using HINSTANCE = void*;  // a module, named by any address inside it

  // The instance is the executable's module.
  qvMsEnvironment();
  // h becomes the resource loader's program module too.
  explicit qvMsEnvironment(HINSTANCE h);
  qvMsEnvironment(const qvMsEnvironment&) = delete;
  qvMsEnvironment& operator=(const qvMsEnvironment&) = delete;
  ~qvMsEnvironment() override;

  qvObj* NewInstance() const override { return new qvMsEnvironment(); }
  int IsDerivedFrom(uint16_t type) const override { return type == kTypeId || qvEnvironment::IsDerivedFrom(type); }
  uint16_t Type() const override { return kTypeId; }
  eMBReturnID MsgBox(const qvString& text, int style, int n, const qvString& caption) override;
  const qvCharConverter* CharConverter() const override { return qvCharConverter::Default(); }
  qvMutex* NewMutex() const override { return new qvMsMutex(); }
  qvEvent* NewEvent(qvEvent::ResetType t) const override { return new qvMsEvent(t); }
  qvMutex* Mutex() override { return &mutex_; }
  qvFileId ExecutablePath() override;
  // The running program's file as the system names it, whether or not an environment is
  // installed; an empty file id when it cannot be told. What ExecutablePath gives.
  static qvFileId RunningExecutable();
  qvStreamFileImpl* NewStreamFileImplFor(const qvStreamVariant& v) const override;
  void* NewUnpagedMemory(uint32_t size) const override { return heap_->Allocate(size); }
  void FreeUnpagedMemory(void* p) const override { heap_->Free(p); }

  void InstanceHandle(HINSTANCE h);
  HINSTANCE InstanceHandle() const { return instance_; }
  const qvMsUnpagedHeap& UnpagedHeap() const { return *heap_; }

  // The message-box flags of a style (buttons in the low 4 bits, icon, modality).
  static uint32_t MsgBoxFlags(int style);
  // The answer of a dialog's result code: OK 1, cancel 2, abort 3, retry 4, ignore 5,
  // yes 6, no 7; any other code is kMBOther.
  static eMBReturnID MsgBoxAnswer(int code);
  // What a box with these flags answers when nobody is there to choose.
  static eMBReturnID AnswerWithoutUser(uint32_t flags);

 private:
  HINSTANCE instance_ = nullptr;
  std::unique_ptr<qvMsUnpagedHeap> heap_;
  qvMsMutex mutex_;
};

// The environment the XML data import runs under: the platform's, under its own type.
class qvTestEnv : public qvMsEnvironment {
 public:
  static constexpr uint16_t kTypeId = 16384;
  qvObj* NewInstance() const override { return new qvTestEnv(); }
  int IsDerivedFrom(uint16_t type) const override { return type == kTypeId || qvMsEnvironment::IsDerivedFrom(type); }
  uint16_t Type() const override { return kTypeId; }
};
