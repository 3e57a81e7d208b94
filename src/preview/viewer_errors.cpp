/*
 * Turns a numbered error into the text shown to the user. The number picks a template from a fixed
 * table, built on first use and only read after that, and the item and the error text are put in
 * place of its markers. The error text is the detail when one is set, else the system's wording
 * for the code.
 */
#include "preview/viewer_errors.h"

#include <cstring>
#include <map>

namespace preview {

namespace {

// %1 the item, %2 the error text; for an error that names no item %1 is the error text.
const std::map<int, std::string>& Texts() {
  static const std::map<int, std::string> texts = {
      {14, "The create of %1 failed.\nError %2."},
      {15, "Unable to get temporary directory %1\n.Using Default c:\\temp.\nError %2."},
      {16, "Unable to create temporary directory %1.\nError %2"},
      {17, "Unable to start up the TCP/IP stack.\nError %1."},
      {18, "Unable to set registry value %1\nError %2."},
      {19, "Unable to get registry value %1\nError %2."},
      {20, "Unable to open file %1.\nError %2."},
      {21, "Error reading file %1\n. %2."},
      {22, "Error sending job to Orbanel.\n%1."},
      {23, "Socket error in %1.\nError %2"},
      {24, "Unable to rename %1.\nError %2."},
      {25, "Communications error in %1.\nError %2."},
  };
  return texts;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  // Only the first match is replaced, which is enough because a template holds each marker at most
  // once.
  if (const std::size_t at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

}  // namespace

std::string SystemErrorText(int code) {
  // Code 0 skips strerror, which would supply a success text, and gives plain "Error: 0".
  const char* text = code != 0 ? std::strerror(code) : nullptr;
  return text && *text ? "Error: " + std::to_string(code) + " - " + text : "Error: " + std::to_string(code);
}

std::string ViewerErrorText(const ViewerError& e) {
  auto it = Texts().find(e.number);
  if (it == Texts().end()) return "Unable to get message text for message " + std::to_string(e.number);
  // Error 25 says what step failed; it has no system code.
  const std::string error = e.number == 25 ? std::string() : !e.detail.empty() ? e.detail : SystemErrorText(e.code);
  // These two templates have no %2, so %1 takes the error text and the item is not shown.
  if (e.number == 17 || e.number == 22) return Replace(it->second, "%1", error);
  return Replace(Replace(it->second, "%1", e.item), "%2", error);
}

}  // namespace preview
