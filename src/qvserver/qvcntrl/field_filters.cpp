#include "qvserver/qvcntrl/field_filters.h"

#include <algorithm>

#include "qvserver/qvcntrl/messages.h"
#include "qvserver/qvcntrl/msgbox.h"

namespace {

// Digits fields read this much of their text, as a 100-byte buffer held.
constexpr std::size_t kDigitsRead = 99;
constexpr std::size_t kPercentRead = 4;
std::string g_password;

}  // namespace

int FieldCapLength(kit::Window dialog, int field, int size) {
  std::string text = kit::CtlGetText(dialog, field);
  const std::size_t cap = size > 0 ? static_cast<std::size_t>(size - 1) : 0;
  if (text.size() > cap) {
    auto [start, end] = kit::CtlGetSelection(dialog, field);
    text.resize(cap);
    kit::CtlSetText(dialog, field, text);
    kit::CtlSetSelection(dialog, field, std::min(start, static_cast<int>(cap)), std::min(end, static_cast<int>(cap)));
    kit::Beep();
  }
  return static_cast<int>(text.size());
}

void FieldDigitsOnly(kit::Window dialog, int field) {
  std::string text = kit::CtlGetText(dialog, field).substr(0, kDigitsRead);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if ((c >= '0' && c <= '9') || (c == '-' && i == 0)) continue;
    auto [start, end] = kit::CtlGetSelection(dialog, field);
    text.erase(i, 1);
    kit::CtlSetText(dialog, field, text);
    kit::CtlSetSelection(dialog, field, std::max(start - 1, 0), std::max(end - 1, 0));
    kit::Beep();
    return;
  }
}

bool FieldPercentCheck(kit::Window dialog, int field) {
  const std::string text = kit::CtlGetText(dialog, field).substr(0, kPercentRead);
  const bool digits = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (digits && std::stoi(text) <= 100) return true;
  kit::Beep();
  MsgWarn(kMsgPercent);
  kit::CtlSetFocus(dialog, field);
  return false;
}

void FieldPasswordMask(kit::Window dialog, int field) { g_password = kit::CtlGetText(dialog, field); }

const std::string& PasswordBuffer() { return g_password; }

void PasswordBufferClear() {
  std::fill(g_password.begin(), g_password.end(), '\0');
  g_password.clear();
}

void RadioCheck(kit::Window dialog, int chosen, int first, int last) {
  for (int id = first; id <= last; ++id) kit::CtlSetChecked(dialog, id, id == chosen);
}
