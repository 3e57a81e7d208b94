// The INI writer on any old text and any change: it must not crash, and the change must
// read back through the runtime's reader as a one-line file of it would, with every other
// section's look-ups as they were.
//
// Input: byte 0 picks the operation (set, remove, empty the section), the next bytes up
// to a NUL the section, then the key, then the value, then the old file text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "qvserver/qvcntrl/profile_write.h"
#include "runtime/profile.h"
#include "runtime/strutil.h"

namespace {

std::string_view NextPart(std::string_view& in) {
  std::size_t z = in.find('\0');
  std::string_view part = in.substr(0, z);
  in.remove_prefix(z == in.npos ? in.size() : z + 1);
  return part;
}

// The text as the reader's file loader hands it on: up to a NUL or Ctrl-Z, CR LF as LF.
std::string AsLoaded(std::string_view raw) {
  std::string out;
  for (std::size_t i = 0; i < raw.size() && raw[i] != '\0' && raw[i] != '\x1a'; ++i)
    if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')) out += raw[i];
  return out;
}

std::string Lookup(std::string_view raw, std::string_view section, const std::string& key) {
  const std::string text = AsLoaded(raw);
  char buffer[600];
  bool found = false;
  int n = ProfileLookupText(text, section, key.c_str(), buffer, sizeof buffer, found);
  return found ? std::string(buffer, static_cast<std::size_t>(n)) : std::string("\x01missing");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  if (in.empty()) return 0;
  const int op = in[0] % 3;
  in.remove_prefix(1);
  const std::string section(NextPart(in)), key(NextPart(in)), value(NextPart(in));
  const std::string_view old = in;
  const char* k = op == 2 ? nullptr : key.c_str();
  const char* v = op == 0 ? value.c_str() : nullptr;
  if (!ProfileWriteAccepts(section, k, v)) return 0;
  const std::string text = ProfileRewriteText(old, section, k, v);
  // The reader continues a line past 511 characters as a new one, which can make it see
  // sections the writer rightly does not: the read-back holds for texts without such lines.
  std::string_view seen = old.substr(0, old.find_first_of(std::string_view("\0\x1a", 2)));
  for (std::size_t pos = 0; pos < seen.size();) {
    std::size_t nl = seen.find('\n', pos);
    std::size_t end = nl == seen.npos ? seen.size() : nl;
    if (end - pos > 511) return 0;
    pos = end + 1;
  }
  if (op == 0) {
    const std::string one = "[" + section + "]\n" + key + "=" + value + "\n";
    if (Lookup(text, section, key) != Lookup(one, section, key)) std::abort();
  } else if (op == 1 && Lookup(text, section, key) != "\x01missing") {
    std::abort();
  }
  // A key of some other section reads as before.
  if (!StrEqualNoCase(section, "Other") && Lookup(text, "Other", "x") != Lookup(old, "Other", "x")) std::abort();
  return 0;
}
