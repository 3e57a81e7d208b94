// The numbered preferences of the mail programs: the process-wide table of known
// preferences (number, command-line option, INI section and key, data-file field), the
// stores that answer them and the handler that asks the stores in order.
//
// Built-in rows (each program registers its own behind them):
//
//   number  option         section  key         data-file field
//   0       -emsys=        email    system      qv_email_system
//   1       -emuser=       email    user        qv_email_user
//   2       -empassword=   email    password    qv_email_password
//   3       -atfn=         EmTest   FileName
//   4       -n             vorlane  tracelevel
//   5       -j             options  banner
//
// Store ids are also the message that names the store in traces: 608 the command line,
// 609 the INI file, 610 none (default used); programs add stores of their own.
//
// The password (row 2) also comes from [email] passwordfile (a file only its owner may
// read, its first line) and from the file "mailpassword" in $CREDENTIALS_DIRECTORY (the
// service's credentials); an INI file that holds the password itself while others may
// read it draws a warning (614) once per process. It never appears in a trace.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lib/core/qvstring.h"
#include "lib/platform/qvprefhandler.h"

class qvEmtEnvironment;

inline constexpr uint16_t kEmtStoreCommandLine = 608;
inline constexpr uint16_t kEmtStoreIni = 609;
inline constexpr uint16_t kEmtStoreNone = 610;

inline constexpr int kEmtPrefSystem = 0;
inline constexpr int kEmtPrefUser = 1;
inline constexpr int kEmtPrefPassword = 2;
inline constexpr int kEmtPrefTestFile = 3;
inline constexpr int kEmtPrefTraceLevel = 4;
inline constexpr int kEmtPrefBanner = 5;

struct qvEmtPrefItem {
  int number = 0;
  std::string option;  // empty: not given on the command line
  qvString section;
  qvString key;
  qvString field;
};

class qvEmtPrefStore {
 public:
  explicit qvEmtPrefStore(uint16_t source) : source_(source) {}
  qvEmtPrefStore(const qvEmtPrefStore&) = delete;
  qvEmtPrefStore& operator=(const qvEmtPrefStore&) = delete;
  virtual ~qvEmtPrefStore() = default;

  virtual int Get(const qvString& section, const qvString& key, qvString& value) = 0;
  // The table's row for number, then Get(section, key); a number not in the table is not found.
  virtual int Get(int number, qvString& value);
  uint16_t Source() const { return source_; }

 private:
  uint16_t source_;
};

class qvEmtKnownPrefStore : public qvEmtPrefStore {
 public:
  explicit qvEmtKnownPrefStore(uint16_t source = kEmtStoreCommandLine) : qvEmtPrefStore(source) {}
  using qvEmtPrefStore::Get;
  int Get(const qvString& section, const qvString& key, qvString& value) override;
  // Replaces the value of the matching triple or appends one.
  void Set(const qvString& section, const qvString& key, const qvString& value);
  void Clear() { values_.clear(); }

  // The process-wide table, in ascending number order (a second row of a number goes
  // behind the first); filled with the built-in rows on first use.
  static void RegisterPref(int number, const char* option, const qvString& section, const qvString& key,
                           const qvString& field);
  // The first row of number.
  static int LookupPref(int number, qvString& section, qvString& key);
  // The length of the first option (in number order) that begins argument, case ignored; 0
  // when none. section and key are that row's.
  static size_t FindOption(const char* argument, qvString& section, qvString& key);
  // The number of the first row whose field is field, -1 when none or when field is null.
  static int FindField(const qvString& field);
  // The row of an option match, for callers that need its number (the masking of secrets).
  static const qvEmtPrefItem* FindOptionRow(const char* argument);
  // Back to the built-in rows (tests register a program's rows many times in one process).
  static void ResetTable();

 private:
  struct Triple {
    qvString section, key, value;
  };
  std::vector<Triple> values_;
};

class qvEmtIniPrefStore : public qvEmtPrefStore {
 public:
  explicit qvEmtIniPrefStore(uint16_t source = kEmtStoreIni) : qvEmtPrefStore(source) {}
  using qvEmtPrefStore::Get;
  // The program's INI file (at most 1,024 characters); a present but empty value is absent.
  int Get(const qvString& section, const qvString& key, qvString& value) override;

 protected:
  // The same look-up in the named section.
  int GetFrom(const qvString& section, const qvString& key, qvString& value);
};

class qvEmtPrefHandler : public qvPrefHandler {
 public:
  explicit qvEmtPrefHandler(qvEmtEnvironment& environment);
  ~qvEmtPrefHandler() override;

  qvPrefHandler* Clone() const override;
  using qvPrefHandler::Load;
  int Load(const qvString& section, const qvString& key, const qvString& def, qvString& value) override;
  void Save(const qvString&, const qvString&, const qvString&) override {}
  void Delete(const qvString&, const qvString&) override {}
  int EnumPrefs(const qvString&, qvCollection<qvString>&) override { return 0; }

  // source, when given, gets the id of the store that answered (610 when none).
  int GetPref(int number, qvString& value, uint16_t* source = nullptr);
  std::string GetPrefText(int number);
  // 1 for a value that "yes" begins with (cut to its length), 0 for one "no" begins with,
  // else, and when not found, def. An empty value found is 1.
  int GetBoolPref(int number, int def);
  void SetPref(int number, const qvString& value);
  void ParseCommandLine(int argc, char** argv);
  // first: at index 0, else at index 1 (behind the command line).
  void AddStore(qvEmtPrefStore* store, int first);
  qvEmtKnownPrefStore& CommandLine() { return *commandLine_; }
  size_t StoreCount() const { return stores_.size(); }

 private:
  void TraceLookup(const qvString& section, const qvString& key, uint16_t source);

  qvEmtEnvironment* env_;
  qvEmtKnownPrefStore* commandLine_;
  std::vector<std::unique_ptr<qvEmtPrefStore>> stores_;
};

// The password from the sources beside the INI key (passwordfile, $CREDENTIALS_DIRECTORY);
// empty when none gives one. A password file that others may read, or that cannot be read,
// raises 615 with its name.
std::string QvEmtPasswordFromFiles();
