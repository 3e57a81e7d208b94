// Preference handlers: the stores that preferences read and write, as texts addressed by
// a section and a key. Sections, keys and defaults may be given as resource ids, which the
// base turns into texts. Every answer of Load and EnumPrefs is the store's verdict whether
// the preference is enabled.
//
// qvIniPrefHandler keeps a store in one INI file (ini_store.cpp has its layout);
// qvTestPrefHandler is that store at the place of a registry root key below the user's
// configuration directory.
#pragma once

#include <cstdint>
#include <string>

#include "lib/core/collection.h"
#include "lib/core/qvstring.h"

class qvPrefHandler {
 public:
  qvPrefHandler() = default;
  qvPrefHandler(const qvPrefHandler&) = default;
  qvPrefHandler& operator=(const qvPrefHandler&) = default;
  virtual ~qvPrefHandler() = default;

  virtual qvPrefHandler* Clone() const = 0;
  virtual int Load(const qvString& t, const qvString& section, const qvString& key, const qvString& def, qvString& out);
  virtual int Load(const qvString& t, uint16_t section, uint16_t key, const qvString& def, qvString& out);
  virtual int Load(const qvString& t, uint16_t section, uint16_t key, uint16_t def, qvString& out);
  // out gets the default and then, when the store holds the key, the stored text.
  virtual int Load(const qvString& section, const qvString& key, const qvString& def, qvString& out) = 0;
  virtual int Load(uint16_t section, uint16_t key, const qvString& def, qvString& out);
  virtual int Load(uint16_t section, uint16_t key, uint16_t def, qvString& out);
  virtual void Save(const qvString& section, const qvString& key, const qvString& value) = 0;
  virtual void Save(uint16_t section, uint16_t key, const qvString& value);
  virtual void Delete(const qvString& section, const qvString& key) = 0;
  // Appends the names of the section's keys in the store's order.
  virtual int EnumPrefs(const qvString& section, qvCollection<qvString>& names) = 0;
};

// A store in one INI file: a section per preference section, a key=value line per value.
// Readers take no lock and see the old file or the new one; writers take turns through
// "<file>.lock" and replace the file whole, so two processes saving different keys both
// keep theirs. The file is made 0600 and missing directories 0700. A handler without a
// path (a refused one) reads defaults and writes nothing.
class qvIniPrefHandler : public qvPrefHandler {
 public:
  // The longest text read, in bytes of UTF-8; a longer value reads as missing.
  static constexpr size_t kMaxValueBytes = 10000;

  explicit qvIniPrefHandler(std::string path) : path_(std::move(path)) {}

  qvPrefHandler* Clone() const override { return new qvIniPrefHandler(*this); }
  using qvPrefHandler::Load;
  using qvPrefHandler::Save;
  // Always 1: preferences in a file are enabled.
  int Load(const qvString& section, const qvString& key, const qvString& def, qvString& out) override;
  void Save(const qvString& section, const qvString& key, const qvString& value) override;
  void Delete(const qvString& section, const qvString& key) override;
  int EnumPrefs(const qvString& section, qvCollection<qvString>& names) override;

  const std::string& Path() const { return path_; }

 private:
  // Reads, changes and writes the file under the lock; false when any step failed.
  bool Change(auto&& edit);

  std::string path_;
};

class qvTestPrefHandler : public qvIniPrefHandler {
 public:
  static constexpr const char16_t* kDefaultRoot = u"Software\\Test\\5.0";

  qvTestPrefHandler() : qvTestPrefHandler(qvString()) {}
  // An empty root is the default root. The file is
  // $XDG_CONFIG_HOME/vorlane/<root, backslashes as directories>.ini ($HOME/.config when
  // the variable is unset); a root with an empty part, ".", ".." or a part that leads out
  // of that directory is refused.
  explicit qvTestPrefHandler(const qvString& root);

  qvPrefHandler* Clone() const override { return new qvTestPrefHandler(*this); }
  const qvString& Root() const { return root_; }
  // The file of a root key, or empty when the root is refused.
  static std::string StoreFile(const qvString& root);

 private:
  qvString root_;
};
