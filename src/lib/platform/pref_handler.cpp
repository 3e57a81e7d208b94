// qvPrefHandler: the forms that take resource ids, turned into texts.
#include "lib/platform/qvprefhandler.h"

// The first text is ignored here, and the result is what the form without it returns.
int qvPrefHandler::Load(const qvString&, const qvString& section, const qvString& key, const qvString& def,
                        qvString& out) {
  return Load(section, key, def, out);
}

int qvPrefHandler::Load(const qvString& t, uint16_t section, uint16_t key, const qvString& def, qvString& out) {
  return Load(t, qvString(section), qvString(key), def, out);
}

// Only the default is turned into text here. The call then goes to the form above, which converts
// section and key.
int qvPrefHandler::Load(const qvString& t, uint16_t section, uint16_t key, uint16_t def, qvString& out) {
  return Load(t, section, key, qvString(def), out);
}

int qvPrefHandler::Load(uint16_t section, uint16_t key, const qvString& def, qvString& out) {
  return Load(qvString(section), qvString(key), def, out);
}

int qvPrefHandler::Load(uint16_t section, uint16_t key, uint16_t def, qvString& out) {
  return Load(section, key, qvString(def), out);
}

// Both ids become texts before the text form of Save runs, and the value passes through unchanged.
void qvPrefHandler::Save(uint16_t section, uint16_t key, const qvString& value) {
  Save(qvString(section), qvString(key), value);
}
