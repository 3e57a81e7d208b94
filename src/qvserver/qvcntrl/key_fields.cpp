/*
 * Moves values between INI keys and dialog controls, driven by a table of fields. A dialog is
 * filled first; on writing, each field is compared with what filling would show now, and just the
 * ones that differ go to the file. Filling and comparing must therefore choose the section and
 * convert the value in the same way. The scan time functions keep an edit field and its spin
 * button on one number within kScanMin to kScanMax.
 */
#include "qvserver/qvcntrl/key_fields.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "qvserver/qvcntrl/field_filters.h"
#include "qvserver/qvcntrl/messages.h"
#include "qvserver/qvcntrl/msgbox.h"
#include "qvserver/qvcntrl/profile_write.h"
#include "runtime/profile.h"

namespace {

constexpr std::size_t kReadBack = 255;
std::string g_editedFile;

bool StartsYes(const std::string& v) { return !v.empty() && (v[0] == 'y' || v[0] == 'Y'); }

// Takes the text only as a whole: "12" gives 12, while "12a", " 12", an empty text or a number too
// large for a long gives otherwise.
long ParseNumber(const std::string& text, long otherwise) {
  long n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  return ec == std::errc() && end == text.data() + text.size() ? n : otherwise;
}

}  // namespace

std::vector<std::string> IniSectionKeys(const std::string& section, const std::string& file) {
  std::vector<char> buffer(1024, '\0');
  std::vector<std::string> keys;
  if (file.empty() || ProfileGetString(section, nullptr, "", buffer.data(), buffer.size(), file.c_str()) < 2) return keys;
  // Each name ends with a NUL and an empty name ends the list. For "a", NUL, "bc", NUL, NUL the
  // pointer stands at 0, then 2, then stops at 5.
  for (const char* p = buffer.data(); *p && p < buffer.data() + buffer.size(); p += std::strlen(p) + 1) keys.emplace_back(p);
  return keys;
}

const std::string& EditedFile() { return g_editedFile; }
void SetEditedFile(const std::string& file) { g_editedFile = file; }

namespace {

// The section whose key is in effect for the field.
std::string FieldSection(const KeyField& f, const std::string& file) {
  // An empty value in [Options] counts as no value, so the field's own section is used then.
  if (f.optionsFirst && !ProfileGetString("Options", f.key, "", 256, file.c_str()).empty()) return "Options";
  return f.section;
}

}  // namespace

void FillKeyFields(kit::Window w, const std::vector<KeyField>& fields, const std::string& file) {
  for (const KeyField& f : fields) {
    const std::string section = FieldSection(f, file);
    switch (f.kind) {
      case FieldKind::kText:
      case FieldKind::kDigits:
        kit::CtlSetText(w, f.id, ProfileGetString(section, f.key, f.def, 256, file.c_str()));
        break;
      case FieldKind::kCheck:
        kit::CtlSetChecked(w, f.id, StartsYes(ProfileGetString(section, f.key, f.def, 256, file.c_str())));
        break;
      case FieldKind::kNumber:
        // A default that is not a number, such as an empty one, becomes 0.
        kit::CtlSetText(w, f.id, std::to_string(ProfileGetInt(section, f.key, static_cast<int>(ParseNumber(f.def, 0)),
                                                             file.c_str())));
        break;
    }
  }
}

bool WriteKey(const std::string& section, const std::string& key, const std::string& value, const std::string& file) {
  ProfileUnload(file.c_str());
  const bool ok = ProfileWriteString(section, key.c_str(), value.c_str(), file.c_str());
  // Runs whether or not the write succeeded, and before the message is shown.
  ProfileUnload(file.c_str());
  if (!ok) MsgWarnArgs(kMsgFileNotOpened, PathShortened(file));
  return ok;
}

namespace {

// Whether the field shows what FillKeyFields put there from the file: written back, an
// untouched field would still change the file (its default made a key the file lacked,
// a "yes" made "Yes"), so it is not written.
bool FieldAsFilled(kit::Window w, const KeyField& f, const std::string& file) {
  // Read from the file again, not remembered from the filling: a key changed in the file meanwhile
  // makes an untouched field count as changed.
  const std::string stored = ProfileGetString(FieldSection(f, file), f.key, f.def, 256, file.c_str());
  switch (f.kind) {
    case FieldKind::kCheck:
      return kit::CtlChecked(w, f.id) == StartsYes(stored);
    case FieldKind::kNumber:
      // Must convert exactly as FillKeyFields does, since the two texts are compared character by
      // character.
      return kit::CtlGetText(w, f.id) == std::to_string(ProfileGetInt(FieldSection(f, file), f.key,
                                                                      static_cast<int>(ParseNumber(f.def, 0)), file.c_str()));
    case FieldKind::kText:
    case FieldKind::kDigits:
      break;
  }
  return kit::CtlGetText(w, f.id) == stored;
}

}  // namespace

// Works in table order and stops at the first failure; the keys written before it stay written.
bool WriteKeyFields(kit::Window w, const std::vector<KeyField>& fields, const std::string& file) {
  for (const KeyField& f : fields) {
    if (FieldAsFilled(w, f, file)) continue;
    const std::string text = kit::CtlGetText(w, f.id).substr(0, kReadBack);
    std::string value = text;
    if (f.kind == FieldKind::kCheck) value = kit::CtlChecked(w, f.id) ? "Yes" : "No";
    // A text that is no number, an empty one included, is written as 0.
    if (f.kind == FieldKind::kNumber) value = std::to_string(static_cast<int>(ParseNumber(text, 0)));
    if (!WriteKey(FieldSection(f, file), f.key, value, file)) return false;
  }
  return true;
}

void FilterKeyField(kit::Window w, const std::vector<KeyField>& fields, int id) {
  for (const KeyField& f : fields) {
    if (f.id != id) continue;
    if (f.kind == FieldKind::kCheck) {
      kit::CtlSetChecked(w, id, !kit::CtlChecked(w, id));  // a check box waits for its owner
      continue;
    }
    FieldCapLength(w, id, f.cap);
    if (f.kind == FieldKind::kDigits || f.kind == FieldKind::kNumber) FieldDigitsOnly(w, id);
  }
}

// Clamps before showing, so field and spin button agree: 0 shows as 1 and 1500 as 999.
void ScanTimeShow(kit::Window w, int field, int spin, long value) {
  const long shown = std::clamp(value, static_cast<long>(kScanMin), static_cast<long>(kScanMax));
  kit::CtlSetText(w, field, std::to_string(shown));
  kit::ScrollSetRange(w, spin, kScanMin, kScanMax);
  kit::ScrollSetPos(w, spin, static_cast<int>(shown));
}

// Filters first, then checks the range. With three digits at most, a zero such as "000" is what
// still falls outside; it becomes 1.
void ScanTimeChanged(kit::Window w, int field, int spin) {
  FieldCapLength(w, field, 4);
  FieldDigitsOnly(w, field);
  const std::string text = kit::CtlGetText(w, field);
  if (text.empty()) return;  // the user is still typing
  const long n = ParseNumber(text, 0);
  if (n < kScanMin || n > kScanMax) {
    kit::Beep();
    ScanTimeShow(w, field, spin, n);
    // Selects the corrected number so that the next typed digit replaces it.
    kit::CtlSetSelection(w, field, 0, static_cast<int>(kit::CtlGetText(w, field).size()));
  } else {
    kit::ScrollSetPos(w, spin, static_cast<int>(n));
  }
}

void ScanTimeStep(kit::Window w, int field, int spin, int position) { ScanTimeShow(w, field, spin, position); }

unsigned ScanTimeValue(kit::Window w, int field) {
  // An empty field falls back to kScanMin, so the caller gets a usable number even while the user
  // is typing.
  const long n = ParseNumber(kit::CtlGetText(w, field), kScanMin);
  return static_cast<unsigned>(std::clamp(n, static_cast<long>(kScanMin), static_cast<long>(kScanMax)));
}
