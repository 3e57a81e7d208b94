// The process-wide table of known preferences and the command-line store.
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "mail/emt_prefs.h"

namespace {

std::vector<qvEmtPrefItem>& Table() {
  static std::vector<qvEmtPrefItem> table;
  static bool filled = false;
  if (!filled) {
    filled = true;
    const struct {
      int number;
      const char* option;
      const char16_t *section, *key, *field;
    } builtIn[] = {
        {kEmtPrefSystem, "-emsys=", u"email", u"system", u"qv_email_system"},
        {kEmtPrefUser, "-emuser=", u"email", u"user", u"qv_email_user"},
        {kEmtPrefPassword, "-empassword=", u"email", u"password", u"qv_email_password"},
        {kEmtPrefTestFile, "-atfn=", u"EmTest", u"FileName", u""},
        {kEmtPrefTraceLevel, "-n", u"vorlane", u"tracelevel", u""},
        {kEmtPrefBanner, "-j", u"options", u"banner", u""},
    };
    // Appended as listed, so the list above must stay in ascending number order: RegisterPref
    // finds its place by that order.
    for (const auto& row : builtIn)
      table.push_back({row.number, row.option, qvString(row.section), qvString(row.key), qvString(row.field)});
  }
  return table;
}

// The pointer is into the table's vector, so it holds only until RegisterPref or ResetTable
// changes the table.
const qvEmtPrefItem* FirstRow(int number) {
  for (const qvEmtPrefItem& row : Table())
    if (row.number == number) return &row;
  return nullptr;
}

}  // namespace

void qvEmtKnownPrefStore::RegisterPref(int number, const char* option, const qvString& section, const qvString& key,
                                       const qvString& field) {
  std::vector<qvEmtPrefItem>& table = Table();
  // Stops at the first greater number: with rows 0 to 5 and 100, a new 50 goes before 100 and a
  // second 100 behind the first, which LookupPref goes on answering with.
  auto at = table.begin();
  while (at != table.end() && at->number <= number) ++at;
  table.insert(at, qvEmtPrefItem{number, option ? option : "", section, key, field});
}

int qvEmtKnownPrefStore::LookupPref(int number, qvString& section, qvString& key) {
  const qvEmtPrefItem* row = FirstRow(number);
  if (!row) return 0;
  section = row->section;
  key = row->key;
  return 1;
}

const qvEmtPrefItem* qvEmtKnownPrefStore::FindOptionRow(const char* argument) {
  if (!argument) return nullptr;
  const size_t length = std::strlen(argument);
  // The first row that fits wins, not the longest option: "-n75" matches "-n", and so does any
  // longer option that starts with "-n" and has a higher number.
  for (const qvEmtPrefItem& row : Table())
    if (!row.option.empty() && row.option.size() <= length &&
        strncasecmp(argument, row.option.c_str(), row.option.size()) == 0)
      return &row;
  return nullptr;
}

size_t qvEmtKnownPrefStore::FindOption(const char* argument, qvString& section, qvString& key) {
  const qvEmtPrefItem* row = FindOptionRow(argument);
  if (!row) return 0;
  section = row->section;
  key = row->key;
  // Also the offset of the value in the argument: "-n75" gives 2, leaving "75". Rows without an
  // option are skipped, so 0 can only mean no match.
  return row->option.size();
}

int qvEmtKnownPrefStore::FindField(const qvString& field) {
  if (field.IsNull() || field.IsEmpty()) return -1;
  for (const qvEmtPrefItem& row : Table())
    if (!row.field.IsEmpty() && row.field == field) return row.number;
  return -1;
}

void qvEmtKnownPrefStore::ResetTable() {
  std::vector<qvEmtPrefItem>& table = Table();
  // Goes by number alone, so a row registered with a number up to 5 stays. The rest of the table
  // is kept, as Table() fills it only once.
  table.erase(std::remove_if(table.begin(), table.end(), [](const qvEmtPrefItem& r) { return r.number > kEmtPrefBanner; }),
              table.end());
}

int qvEmtPrefStore::Get(int number, qvString& value) {
  qvString section, key;
  if (!qvEmtKnownPrefStore::LookupPref(number, section, key)) return 0;
  // Virtual, so the derived store's own look-up runs; the INI store's password files thus answer
  // by number too.
  return Get(section, key, value);
}

int qvEmtKnownPrefStore::Get(const qvString& section, const qvString& key, qvString& value) {
  value.Empty();
  for (const Triple& t : values_)
    if (t.section == section && t.key == key) {
      // An empty value that was set is found, unlike in the INI store, and so hides the stores
      // behind this one.
      value = t.value;
      return 1;
    }
  return 0;
}

void qvEmtKnownPrefStore::Set(const qvString& section, const qvString& key, const qvString& value) {
  for (Triple& t : values_)
    if (t.section == section && t.key == key) {
      // Replaced in place, so of two arguments for the same key the later one wins.
      t.value = value;
      return;
    }
  if (values_.size() == values_.capacity()) values_.reserve(values_.size() + 4);
  values_.push_back({section, key, value});
}
