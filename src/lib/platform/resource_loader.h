// Message texts by 16-bit id. The texts of the libraries live in a catalogue per language,
// Resources<code>.cat, found beside libqvutility.so, beside the program, then in the
// install's share/ directories; codes come from LC_ALL, LC_MESSAGES and LANG
// ("de_DE.UTF-8": deDE, then de), then En and Intl. Places are asked in this order: the
// override loader, the program's own table, the catalogue, each secondary module's table
// (ascending by handle), the executable's table. A module's own table is the file
// "<module file name>.cat" beside it; modules are named by any address inside them.
//
// The search runs once. When it finds nothing, every load fails: quietly (0) before the
// program's start-up object exists, with qvMsExResourceFailure after.
#pragma once

#include <cstdint>

#include "lib/core/qvexception.h"
#include "lib/core/qvstring.h"

using qvModuleHandle = void*;

class qvResourceLoader {
 public:
  virtual ~qvResourceLoader() = default;
  // Fills text and answers 1, or answers 0 (text unchanged).
  virtual int LoadResource(uint16_t id, qvString& text) = 0;
};

class qvMsResourceLoader : public qvResourceLoader {
 public:
  int LoadResource(uint16_t id, qvString& text) override;

  static qvMsResourceLoader& StaticInstance();
  static qvResourceLoader* Override();
  static void Override(qvResourceLoader* loader);
  static void AddSecondaryHandle(qvModuleHandle h);
  // Removes every entry of h.
  static void RemoveSecondaryHandle(qvModuleHandle h);
  static void SetUtilityHandle(qvModuleHandle h);
  static void UseResourceDLL(int use);
};

// The program's module; answers h.
qvModuleHandle qvSetDLLHandle(qvModuleHandle h);
// The catalogue `name`<code>.cat for module's directory (none: beside the program, then the
// share directories), the first code that loads; none when no candidate loads.
void* qvLoadResourceDll(qvModuleHandle module, const char* name);
void* qvLoadResourceDllW(qvModuleHandle module, const char16_t* name);

class qvExResourceFailure : public qvException {
 public:
  void Resolve() override {}
  uint32_t Count() const override { return 1; }
  // "Unable to locate resource file: " and the file name.
  const qvExErrItem& operator[](uint32_t i) const override;
  virtual qvString& ResourceFileName(qvString& out) const = 0;
};

class qvMsExResourceFailure : public qvExResourceFailure {
 public:
  explicit qvMsExResourceFailure(const qvString& file) : file_(file) {}
  qvString& ResourceFileName(qvString& out) const override {
    out = file_;
    return out;
  }

 private:
  qvString file_;
};
