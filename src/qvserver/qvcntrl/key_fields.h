// Dialog fields bound to INI keys: filled from their keys when a configuration dialog is
// made and written back, key by key through the INI writer, when the user presses OK.
//
//   kind      filled with                          written as
//   kText     the value (default def)              the text as typed
//   kDigits   the same; a typed non-digit drops    the text as typed
//   kCheck    checked when the value begins y/Y    "Yes" or "No"
//   kNumber   the integer (default def) as "%d"    the integer (ProfileWriteInt)
//
// A field keeps at most cap - 1 characters as the user types; at most 255 are read back.
// A field marked optionsFirst is a key the server takes from [Options] when it has a value
// there, else from the field's section: it shows and writes the one in effect.
#pragma once

#include <string>
#include <vector>

#include "port/kit/kit.h"

enum class FieldKind { kText, kDigits, kCheck, kNumber };

struct KeyField {
  int id = 0;
  std::string section;
  std::string key;
  std::string def;
  FieldKind kind = FieldKind::kText;
  int cap = 256;
  bool optionsFirst = false;
};

void FillKeyFields(kit::Window w, const std::vector<KeyField>& fields, const std::string& file);
// False, after message 177 for the file, when a key cannot be written: the dialog stays.
bool WriteKeyFields(kit::Window w, const std::vector<KeyField>& fields, const std::string& file);
// What a field of the table does when its text changed (a check box: when clicked).
void FilterKeyField(kit::Window w, const std::vector<KeyField>& fields, int id);
// Writes one key, or shows message 177 for the file and gives false.
bool WriteKey(const std::string& section, const std::string& key, const std::string& value, const std::string& file);

// The scan time of the server and the e-mail agent: an edit field of at most 3 digits
// holding 1 to 999 (a change outside is clamped, with a beep) and a spin button beside it.
inline constexpr int kScanMin = 1, kScanMax = 999;
void ScanTimeShow(kit::Window w, int field, int spin, long value);
void ScanTimeChanged(kit::Window w, int field, int spin);
// The spin moved to position: the field follows it.
void ScanTimeStep(kit::Window w, int field, int spin, int position);
// The field's number (1 when it holds none).
unsigned ScanTimeValue(kit::Window w, int field);

// The key names of a section in file order, as the reader lists them into a 1024-byte
// buffer; empty when the list is shorter than two characters.
std::vector<std::string> IniSectionKeys(const std::string& section, const std::string& file);

// The file the configuration dialogs edit.
const std::string& EditedFile();
void SetEditedFile(const std::string& file);
