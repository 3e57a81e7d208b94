// The preference functions of the mail model: a setting by section and key id, as a
// number, a yes/no or a text, with the default for a missing or empty value.
#include "lib/email/em_env.h"
#include "lib/platform/qvprefhandler.h"

namespace {

// The stored text, or nothing (an empty text counts as missing).
bool StoredPrefText(qvPrefHandler* handler, uint16_t section, uint16_t key, qvString& text) {
  text.Empty();
  if (!handler) return false;
  try {
    handler->Load(section, key, qvString(u""), text);
  } catch (...) {
    return false;  // a store that cannot be read holds nothing
  }
  return !text.IsEmpty();
}

}  // namespace

long qvEmPrefNum(qvPrefHandler* handler, uint16_t section, uint16_t key, long defaultValue) {
  qvString text;
  if (!StoredPrefText(handler, section, key, text)) return defaultValue;
  // The leading number (trailing characters ignored; none gives 0).
  int32_t value = 0;
  text.Number(&value, 10);
  return value;
}

int qvEmPrefBool(qvPrefHandler* handler, uint16_t section, uint16_t key, int defaultValue) {
  qvString text;
  if (!StoredPrefText(handler, section, key, text)) return defaultValue;
  text.TrimStart();
  text.Trim();
  if (text.IsEmpty()) return 0;
  qvString yes(u"yes");
  if (text.Length() < yes.Length()) yes.Truncate(text.Length());
  return text == yes ? 1 : 0;
}

qvString qvEmPrefString(qvPrefHandler* handler, uint16_t section, uint16_t key) {
  qvString text;
  if (!StoredPrefText(handler, section, key, text)) return qvString(u"");
  return text;
}
