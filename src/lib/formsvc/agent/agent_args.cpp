#include "lib/formsvc/agent/agent_args.h"

#include <cstring>

namespace {

// Counted: an uncounted text that starts with a UTF-16 byte-order mark is measured in
// 16-bit units and can be read past its terminator.
qvString argumentText(const char* s) {
  if (!s) return qvString(u"");
  return qvString(s, static_cast<uint32_t>(std::strlen(s)), nullptr);
}

}  // namespace

std::vector<KivoAgentArgument> KivoReadAgentArguments(int argc, const char* const* argv) {
  std::vector<KivoAgentArgument> out;
  for (int i = 1; i < argc; ++i) {
    const qvString text = argumentText(argv[i]);
    if (text.Equals(u"-config")) {
      if (i + 1 < argc) {
        out.push_back({KivoAgentArgument::kConfigFile, argumentText(argv[++i]), {}, {}});
      } else {
        out.push_back({KivoAgentArgument::kBad, text, {}, {}});
      }
      continue;
    }
    uint32_t at = 0;
    if (!text.CharInString(u'=', at, 0)) {
      out.push_back({KivoAgentArgument::kBad, text, {}, {}});
      continue;
    }
    qvString name = text.Substring(0, at);
    name.TrimStart();
    out.push_back({KivoAgentArgument::kSetting, text, name, text.Substring(at + 1, text.Length() - at - 1)});
  }
  return out;
}
