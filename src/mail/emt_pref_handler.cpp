// The preference handler of the mail programs: stores asked in order, the command line
// read into its store, yes/no values, and the traces of look-ups.
#include <errno.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "mail/emt_environment.h"
#include "mail/emt_ids.h"
#include "mail/emt_prefs.h"
#include "mail/emt_text.h"

qvEmtPrefHandler::qvEmtPrefHandler(qvEmtEnvironment& environment) : env_(&environment) {
  auto commandLine = std::make_unique<qvEmtKnownPrefStore>(kEmtStoreCommandLine);
  commandLine_ = commandLine.get();
  stores_.push_back(std::move(commandLine));
  stores_.push_back(std::make_unique<qvEmtIniPrefStore>(kEmtStoreIni));
}

qvEmtPrefHandler::~qvEmtPrefHandler() = default;

qvPrefHandler* qvEmtPrefHandler::Clone() const { return new qvEmtPrefHandler(*env_); }

void qvEmtPrefHandler::TraceLookup(const qvString& section, const qvString& key, uint16_t source) {
  if (env_->TraceLevel() < 75 || section == qvString(u"Messages")) return;
  qvFormat lookup(kEmtMsgLookup);
  lookup << section << key;
  qvExFull list(lookup);
  qvEmtEnvironment::AddMessage(list, source);
  env_->Trace(75, list);
}

int qvEmtPrefHandler::GetPref(int number, qvString& value, uint16_t* answered) {
  value.Empty();
  uint16_t source = kEmtStoreNone;
  for (auto& store : stores_)
    if (store->Get(number, value)) {
      source = store->Source();
      break;
    }
  qvString section, key;
  if (qvEmtKnownPrefStore::LookupPref(number, section, key)) TraceLookup(section, key, source);
  if (answered) *answered = source;
  return source != kEmtStoreNone;
}

std::string qvEmtPrefHandler::GetPrefText(int number) {
  qvString value;
  GetPref(number, value);
  return QvEmtBytes(value);
}

int qvEmtPrefHandler::GetBoolPref(int number, int def) {
  qvString value;
  if (!GetPref(number, value)) return def;
  qvString yes(u"yes"), no(u"no");
  if (value.Length() <= yes.Length()) {
    yes.Truncate(value.Length());
    if (value == yes) return 1;
  }
  if (value.Length() <= no.Length()) {
    no.Truncate(value.Length());
    if (value == no) return 0;
  }
  return def;
}

void qvEmtPrefHandler::SetPref(int number, const qvString& value) {
  qvString section, key;
  if (qvEmtKnownPrefStore::LookupPref(number, section, key)) commandLine_->Set(section, key, value);
}

namespace {

// The password given as an option stays in the process's own argument area, which others
// read through ps and /proc/PID/cmdline: its value there is overwritten with "*" (the
// program works on its copy of the arguments). The area starts at the original argv[0]
// and holds what /proc/self/cmdline shows; nothing is written unless the two agree.
bool HidePasswordArguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string shown((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  char* area = program_invocation_name;
  if (!area || shown.empty() || std::memcmp(area, shown.data(), std::strlen(area) + 1) != 0) return false;
  bool hidden = false;
  for (size_t at = 0; at < shown.size();) {
    const size_t end = shown.find('\0', at);
    const size_t length = (end == std::string::npos ? shown.size() : end) - at;
    if (std::memcmp(area + at, shown.data() + at, length) != 0) break;
    const qvEmtPrefItem* row = qvEmtKnownPrefStore::FindOptionRow(area + at);
    if (row && row->number == kEmtPrefPassword && length > row->option.size()) {
      std::memset(area + at + row->option.size(), '*', length - row->option.size());
      hidden = true;
    }
    at += length + 1;
  }
  return hidden;
}

}  // namespace

void qvEmtPrefHandler::ParseCommandLine(int argc, char** argv) {
  bool password = false;
  for (int i = 1; i < argc; ++i) {
    if (!argv[i] || argv[i][0] != '-') continue;
    qvString section, key;
    const size_t length = qvEmtKnownPrefStore::FindOption(argv[i], section, key);
    if (!length) continue;
    commandLine_->Set(section, key, QvEmtText(argv[i] + length));
    const qvEmtPrefItem* row = qvEmtKnownPrefStore::FindOptionRow(argv[i]);
    password = password || (row && row->number == kEmtPrefPassword);
  }
  // As soon as it is read; others could read it until then, and are told so.
  if (password && HidePasswordArguments()) env_->Trace(0, kEmtMsgPasswordArgument);
}

void qvEmtPrefHandler::AddStore(qvEmtPrefStore* store, int first) {
  std::unique_ptr<qvEmtPrefStore> owned(store);
  stores_.insert(stores_.begin() + (first ? 0 : 1), std::move(owned));
}

int qvEmtPrefHandler::Load(const qvString& section, const qvString& key, const qvString& def, qvString& value) {
  value.Empty();
  for (auto& store : stores_)
    if (store->Get(section, key, value)) {
      TraceLookup(section, key, store->Source());
      if (store->Source() != kEmtStoreNone) return 1;
      value = def;
      return 0;
    }
  TraceLookup(section, key, kEmtStoreNone);
  value = def;
  return 0;
}
