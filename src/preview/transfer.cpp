// The preview transfer's texts: subcommands, the control file, and reading them back.
#include "preview/transfer.h"

#include <charconv>

namespace preview {

namespace {

// Builds and reads the texts of the transfer without touching sockets or files. The sending half
// joins strings in a fixed order; the reading half treats its input as untrusted, and an unusable
// length, extension or name becomes an empty result instead of an error. PreviewParseControl also
// decides whether the key matches, which the receiver relies on before it accepts data. The
// functions share no state, so several connections may use them at once.
bool IsKeyChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// A received extension may only name a file in the work directory: at most 3 letters,
// digits or '_' (what the agent sends), else the file is stored without one.
bool IsUsableExtension(std::string_view ext) {
  // An empty extension passes and means a file without one.
  if (ext.size() > 3) return false;
  for (char c : ext)
    if (!IsKeyChar(c)) return false;
  return true;
}

}  // namespace

bool IsValidPreviewKey(std::string_view key) {
  if (key.size() != kPreviewKeyLength) return false;
  for (char c : key)
    if (!IsKeyChar(c)) return false;
  return true;
}

// Without a dot, find gives npos and substr keeps the whole name.
std::string ShortHostName(std::string_view host) { return std::string(host.substr(0, host.find('.'))); }

std::string PreviewSubcommand(char code, std::uint64_t length, std::string_view kind, std::string_view host) {
  std::string out(1, code);
  out += std::to_string(length);
  out += ' ';
  out += kind;
  out += "001";
  out += host;
  out += '\n';
  return out;
}

std::string PreviewControlFile(std::string_view host, std::string_view extension, std::string_view path,
                               std::string_view source, std::string_view key) {
  std::string out;
  out.append("H").append(host).append("\n");
  out.append("P").append(extension).append("\n");
  out.append("J").append(path).append("\n");
  out.append("S").append(source).append("\n");
  out.append("K").append(key).append("\n");
  out.append("fdfA001").append(host).append("\n");
  return out;
}

std::optional<std::uint64_t> PreviewParseLength(std::string_view command) {
  if (command.size() < 2) return std::nullopt;
  std::string_view digits = command.substr(1);
  digits = digits.substr(0, digits.find_first_of(" \n"));
  // The largest 64-bit number has 20 digits; a 20-digit number beyond it is caught by from_chars.
  if (digits.empty() || digits.size() > 20) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The number must use up its text: "123 dfA001h" after the code byte gives 123, while "12x"
  // stops early and gives nothing.
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

PreviewControl PreviewParseControl(std::string_view text, std::string_view key) {
  PreviewControl c;
  bool extensionSeen = false;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // A last line without a line feed still counts.
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (at == 0 && !line.empty() && line[0] == 'H') c.host = std::string(line.substr(1));
    if (!line.empty()) {
      const std::string_view rest = line.substr(1);
      switch (line[0]) {
        case 'P':
          // Only the first P line counts, even when it is unusable. "htm" becomes ".htm", and an
          // empty one adds no lone dot.
          if (!extensionSeen && IsUsableExtension(rest)) c.extension = rest.empty() ? "" : "." + std::string(rest);
          extensionSeen = true;
          break;
        case 'J':
          // The first J line with text wins; the same goes for S.
          if (c.path.empty()) c.path = std::string(rest);
          break;
        case 'S':
          if (c.source.empty()) c.source = std::string(rest);
          break;
        case 'K':
          if (!c.hasKey) {
            c.hasKey = true;
            // The first K line decides, so a later one cannot mend a wrong key. An empty key of
            // our own never matches, and text after the 13th character is ignored.
            c.keyMatches = !key.empty() && rest.size() >= kPreviewKeyLength && rest.substr(0, kPreviewKeyLength) == key;
          }
          break;
        default: break;
      }
    }
    at = end + 1;
  }
  return c;
}

std::string PreviewStoredName(std::string_view senderPath) {
  // Both separators are cut whatever the sender's system, so "C:\out\a.pdf" gives "a.pdf" and no
  // directory part gets through.
  const std::size_t slash = senderPath.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? senderPath : senderPath.substr(slash + 1);
  // Names over 200 bytes or with control characters are refused as well.
  if (name.empty() || name == "." || name == ".." || name.size() > 200) return {};
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return {};
  return std::string(name);
}

}  // namespace preview
