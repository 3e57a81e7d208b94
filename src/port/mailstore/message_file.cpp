// The ".msg" record lines of the message store: escaping, writing and bounded reading.
#include "port/mailstore/message_file.h"

#include <charconv>

namespace port::mailstore {

namespace {

// Gives views into line. Splitting ends once there are more than kMaxValues + 2 fields (record
// letter, tag and values), so a line full of tabs stays bounded and ReadMessageFile can still see
// that the limit was passed.
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', from);
    out.push_back(line.substr(from, tab == std::string_view::npos ? std::string_view::npos : tab - from));
    if (tab == std::string_view::npos) break;
    from = tab + 1;
    if (out.size() > kMaxValues + 2) break;
  }
  return out;
}

// The whole text must be a number that fits T: "", "12x", " 12" and "+12" are refused, and so is a
// value out of range.
template <class T>
bool ParseNumber(std::string_view text, T& out, int base = 10) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
  return ec == std::errc() && end == text.data() + text.size();
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Searches from the front. The pointer leads into props and is good only until a property is added
// or removed.
const Property* MessageFile::Find(uint32_t tag) const {
  for (const auto& p : props)
    if (p.tag == tag) return &p;
  return nullptr;
}

Property* MessageFile::Find(uint32_t tag) {
  for (auto& p : props)
    if (p.tag == tag) return &p;
  return nullptr;
}

// Gives the first value of a property with several. An empty string is still a value; nothing
// means that the property is absent or has no values.
std::optional<std::string> MessageFile::Text(uint32_t tag) const {
  const Property* p = Find(tag);
  if (!p || p->values.empty()) return std::nullopt;
  return p->values.front();
}

void MessageFile::Set(uint32_t tag, std::string value) {
  std::vector<std::string> one;
  one.push_back(std::move(value));
  Set(tag, std::move(one));
}

// Replaces the values in place or appends a new property, so each tag stays unique, as
// ReadMessageFile demands. A tag without kTypeMulti must get exactly one value, or the written
// line is refused when read back.
void MessageFile::Set(uint32_t tag, std::vector<std::string> values) {
  if (Property* p = Find(tag)) {
    p->values = std::move(values);
    return;
  }
  props.push_back({tag, std::move(values)});
}

bool MessageFile::Remove(uint32_t tag) {
  for (auto i = props.begin(); i != props.end(); ++i)
    if (i->tag == tag) {
      // erase makes the iterator invalid, so the loop must be left at once.
      props.erase(i);
      return true;
    }
  return false;
}

// The result holds no byte below 0x20, so each tab or line break in a written file is a separator.
// Byte 0x01 becomes "\x01"; bytes from 0x80 up pass unchanged.
std::string Escape(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\x";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += ch;
        }
    }
  }
  return out;
}

std::optional<std::string> Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Escape writes no raw control bytes, so one found here means damage. This also refuses the
    // '\r' of a file with "\r\n" line ends.
    if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 'x': {
        // Both digits must lie within the text: in "\x4" i is 1 and i + 2 equals the size 3, so it
        // is refused. "\x41" gives 4 * 16 + 1 = 65, "A".
        if (i + 2 >= text.size()) return std::nullopt;
        const int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default: return std::nullopt;
    }
  }
  return out;
}

// Accepts "0" to "99999" without leading zeros, so each number has one spelling: "12" passes,
// "012" does not. With digits alone the name cannot lead out of the ".att" directory.
bool IsAttachmentFileName(std::string_view text) {
  if (text.empty() || text.size() > 5) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return text.size() == 1 || text[0] != '0';
}

std::string WriteMessageFile(const MessageFile& message) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const auto& p : message.props) {
    out += "P\t";
    // Writes the tag as eight hex digits, highest first: 0x0037001F gives "0037001F". The reader
    // insists on this width.
    for (int shift = 28; shift >= 0; shift -= 4) out += kHex[(p.tag >> shift) & 15];
    for (const auto& v : p.values) {
      out += '\t';
      out += Escape(v);
    }
    out += '\n';
  }
  for (const auto& r : message.recipients)
    out += "R\t" + std::to_string(r.type) + '\t' + Escape(r.name) + '\t' + Escape(r.address) + '\n';
  // The file name is written without escaping, so it must already have the form
  // IsAttachmentFileName accepts.
  for (const auto& a : message.attachments)
    out += "A\t" + std::to_string(a.number) + '\t' + std::to_string(a.method) + '\t' + a.file + '\t' + Escape(a.name) +
           '\n';
  return out;
}

// Stops at the first bad line and gives nothing rather than part of a message; why may be null.
// Empty text is a valid, empty message, and the record kinds may come in any order.
std::optional<MessageFile> ReadMessageFile(std::string_view text, std::string* why) {
  MessageFile message;
  std::size_t lineNo = 0;
  auto fail = [&](const char* what) -> std::optional<MessageFile> {
    if (why) *why = "line " + std::to_string(lineNo) + ": " + what;
    return std::nullopt;
  };
  // Refuses a file cut off within a line. It also means that the find below meets a '\n' each
  // time, so end is never npos.
  if (!text.empty() && text.back() != '\n') {
    lineNo = 0;
    return fail("the file does not end with a whole line");
  }
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t end = text.find('\n', from);
    const std::string_view line = text.substr(from, end - from);
    from = end + 1;
    if (++lineNo > kMaxLines) return fail("too many lines");
    if (line.size() > kMaxLine) return fail("line too long");
    const auto fields = SplitTabs(line);
    if (fields.size() > kMaxValues + 2) return fail("too many values");
    if (fields[0] == "P") {
      Property p;
      if (fields.size() < 2 || fields[1].size() != 8 || !ParseNumber(fields[1], p.tag, 16)) return fail("bad tag");
      const bool multi = (p.tag & kTypeMulti) != 0;
      // A single-valued property has three fields: letter, tag and value. One with kTypeMulti may
      // have any number of values up to the limit, even none.
      if (!multi && fields.size() != 3) return fail("a single value needs one field");
      for (std::size_t i = 2; i < fields.size(); ++i) {
        auto v = Unescape(fields[i]);
        if (!v) return fail("bad escape");
        p.values.push_back(std::move(*v));
      }
      // Find and Set work on the first match, so a second property with the same tag would never
      // be seen.
      if (message.Find(p.tag)) return fail("a property given twice");
      message.props.push_back(std::move(p));
    } else if (fields[0] == "R") {
      Recipient r;
      if (fields.size() != 4 || !ParseNumber(fields[1], r.type) || r.type < 1 || r.type > 3)
        return fail("bad recipient");
      auto name = Unescape(fields[2]);
      auto address = Unescape(fields[3]);
      if (!name || !address) return fail("bad escape");
      r.name = std::move(*name);
      r.address = std::move(*address);
      message.recipients.push_back(std::move(r));
    } else if (fields[0] == "A") {
      AttachmentRow a;
      if (fields.size() != 5 || !ParseNumber(fields[1], a.number) || !ParseNumber(fields[2], a.method))
        return fail("bad attachment");
      // The store builds a path from this name, so it is checked before it is kept.
      if (!IsAttachmentFileName(fields[3])) return fail("an attachment file outside the message's directory");
      a.file = std::string(fields[3]);
      auto name = Unescape(fields[4]);
      if (!name) return fail("bad escape");
      a.name = std::move(*name);
      message.attachments.push_back(std::move(a));
    } else {
      return fail("unknown record");
    }
  }
  return message;
}

}  // namespace port::mailstore
