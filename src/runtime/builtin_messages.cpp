/*
 * Keeps two INI section texts as views, empty until a setter runs, and answers look-ups from them.
 * Each look-up builds a numbered key, and ProfileLookupText fills a local buffer that is copied
 * into the result. Usage lines also go through MsgSubstitute, after MsgSetDefaultParams; message
 * texts do not.
 */
#include "runtime/builtin_messages.h"

#include <cstdlib>
#include <cstdio>
#include <string>

#include "runtime/nvlist.h"
#include "runtime/profile.h"

namespace {

// A function-local static: the registration runs during static initialisation, in an
// order against other files that is not known.
std::string_view& Table() {
  static std::string_view table;
  return table;
}

// The value size MsgGetText reads an INI text into.
constexpr std::size_t kTextSize = 245;

std::string_view& UsageTable() {
  static std::string_view table;
  return table;
}

}  // namespace

void MsgSetBuiltinTexts(std::string_view section) { Table() = section; }

void MsgSetBuiltinUsage(std::string_view section) { UsageTable() = section; }

std::string MsgBuiltinUsage(std::string_view program) {
  std::string out;
  MsgSetDefaultParams();
  // Numbers must run from 1 without a gap: given Usage1, Usage2 and Usage4, the loop ends at 3 and
  // drops Usage4.
  for (int i = 1;; ++i) {
    const std::string key = "Usage" + std::to_string(i);
    char buffer[1025];
    bool found = false;
    const int length = ProfileLookupText(UsageTable(), "Usage", key.c_str(), buffer, sizeof buffer, found);
    if (!found || length < 0) break;
    const std::string line(buffer, static_cast<std::size_t>(length));
    // A line for which substitution gives no value is kept as written.
    out += MsgSubstitute(line).value_or(line) + "\n";
  }
  if (out.empty()) out = "usage: " + std::string(program) + " [options]\n";
  return out;
}

std::optional<std::string> MsgBuiltinText(int n) {
  if (Table().empty()) return std::nullopt;
  char key[24];
  // The sign is dropped, so -404 and 404 both look up "Msg404".
  std::snprintf(key, sizeof key, "Msg%d", std::abs(n));
  char buffer[kTextSize];
  bool found = false;
  const int length = ProfileLookupText(Table(), "Messages", key, buffer, sizeof buffer, found);
  if (!found || length < 0) return std::nullopt;
  return std::string(buffer, static_cast<std::size_t>(length));
}
