// The preference store's file: UTF-8 text, one item a line, lines ended by LF (CR LF is
// read too).
//
//   line               form                          meaning
//   blank              only blanks and tabs          nothing
//   comment            ";" or "#" first              nothing
//   section header     "[" name "]"                  the following values belong to name
//   value              key "=" text                  the value key of the current section
//   anything else                                    skipped (also values before any header)
//
// A save writes the file it read back line for line: comments, blank lines and the lines
// skipped stay where they stood, and so do the values, as they were written unless their
// text changed; a removed value's line goes (with the later lines of the same key, which
// never counted), a new value follows the last line of its section, a new section ends the
// file.
//
// Blanks around names and texts are not part of them. A name or text that begins or ends
// with a blank or tab is written in double quotes. Inside both, a backslash escapes the
// next character: \n line feed, \r carriage return, any other character itself; written
// escaped are \ and " everywhere, and in names also =, [, ] and a leading ; or #. So every
// text, the Base64 of binary preferences with its line feeds included, stays on one line.
// A backslash that ends a line stands for itself.
#include "lib/platform/ini_store.h"

#include <algorithm>

#include "lib/core/encodings.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The position of the first unescaped c at or after from, or npos.
size_t FindUnescaped(std::string_view s, char c, size_t from) {
  for (size_t i = from; i < s.size(); ++i) {
    if (s[i] == '\\') ++i;
    else if (s[i] == c) return i;
  }
  return std::string_view::npos;
}

std::string Unescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    const char next = s[++i];
    out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
  }
  return out;
}

// A name or text as written (already without the blanks around it).
std::string Decode(std::string_view s) {
  if (!s.empty() && s.front() == '"') {
    const size_t close = FindUnescaped(s, '"', 1);
    return Unescape(s.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
  }
  return Unescape(s);
}

std::string Encode(std::string_view s, bool name) {
  std::string out;
  out.reserve(s.size() + 2);
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\\' || c == '"' || (name && (c == '=' || c == '[' || c == ']' || (i == 0 && (c == ';' || c == '#')))))
      out += '\\', out += c;
    else out += c;
  }
  if (!s.empty() && (IsBlank(s.front()) || IsBlank(s.back()))) out = '"' + out + '"';
  return out;
}

}  // namespace

std::string IniUtf8(const qvString& s) {
  const uint32_t bytes = ConvertToUTF8(nullptr, 0, s, s.Length());
  std::string out(bytes + 1, '\0');
  ConvertToUTF8(out.data(), bytes + 1, s, s.Length());
  out.resize(bytes);
  return out;
}

qvString IniFromUtf8(std::string_view s) {
  std::u16string units(s.size() + 1, u'\0');
  const uint32_t n = ConvertFromUTF8(units.data(), static_cast<uint32_t>(units.size()), s.data(),
                                     static_cast<uint32_t>(s.size()));
  return qvString(units.data(), n);
}

qvIniStore qvIniStore::Parse(std::string_view text) {
  qvIniStore store;
  size_t current = kNoLine;  // the section the values belong to
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view whole = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!whole.empty() && whole.back() == '\r') whole.remove_suffix(1);
    Line& kept = store.lines_.emplace_back();
    kept.text = whole;
    // A line that stays as it was drops every carriage return at its end, so that it reads
    // the same when written with a plain line feed.
    auto plain = [&kept] {
      while (!kept.text.empty() && kept.text.back() == '\r') kept.text.pop_back();
    };
    const std::string_view line = TrimBlanks(whole);
    if (line.empty() || line.front() == ';' || line.front() == '#') {
      plain();
      continue;
    }
    if (line.front() == '[') {
      const size_t close = FindUnescaped(line, ']', 1);
      plain();
      // A damaged header: its values belong to no section rather than to the one before.
      current = kNoLine;
      if (close == std::string_view::npos) continue;
      const qvString name = IniFromUtf8(Decode(TrimBlanks(line.substr(1, close - 1))));
      current = 0;
      while (current < store.sections_.size() && !(store.sections_[current].name == name)) ++current;
      if (current == store.sections_.size()) store.sections_.push_back(Section{name, {}});
      kept.kind = Line::kHeader;
      kept.section = current;
      continue;
    }
    const size_t eq = FindUnescaped(line, '=', 0);
    if (current == kNoLine || eq == std::string_view::npos) {
      plain();
      continue;
    }
    Section& section = store.sections_[current];
    const qvString key = IniFromUtf8(Decode(TrimBlanks(line.substr(0, eq))));
    kept.section = current;
    if (std::any_of(section.values.begin(), section.values.end(), [&](const Value& v) { return v.key == key; })) {
      plain();
      kept.kind = Line::kShadowed;
      kept.key = key;
      continue;
    }
    const std::string value = Decode(TrimBlanks(line.substr(eq + 1)));
    const qvString read = IniFromUtf8(value);
    kept.kind = Line::kValue;
    kept.written = IniUtf8(read);
    section.values.push_back(Value{key, read, value.size(), store.lines_.size() - 1});
  }
  return store;
}

std::string qvIniStore::Text() const {
  // The value each value line still holds, and the last line of each section.
  std::vector<const Value*> held(lines_.size(), nullptr);
  std::vector<size_t> last(sections_.size(), kNoLine);
  for (const Section& s : sections_)
    for (const Value& v : s.values)
      if (v.line != kNoLine) held[v.line] = &v;
  for (size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].kind == Line::kHeader || lines_[i].kind == Line::kValue) last[lines_[i].section] = i;
  std::string out;
  auto write = [&out](const Value& v) {
    out += Encode(IniUtf8(v.key), true) + '=' + Encode(IniUtf8(v.text), false) + '\n';
  };
  auto writeNew = [&](const Section& s) {
    for (const Value& v : s.values)
      if (v.line == kNoLine) write(v);
  };
  for (size_t i = 0; i < lines_.size(); ++i) {
    const Line& l = lines_[i];
    if (l.kind == Line::kValue) {
      // As it stood while its text is the one read (and a plain line feed ends it again).
      if (const Value* v = held[i]) {
        if (IniUtf8(v->text) == l.written && (l.text.empty() || l.text.back() != '\r')) out += l.text + '\n';
        else write(*v);
      }
    } else if (l.kind != Line::kDropped) {
      out += l.text + '\n';
    }
    if ((l.kind == Line::kHeader || l.kind == Line::kValue) && last[l.section] == i) writeNew(sections_[l.section]);
  }
  for (size_t s = 0; s < sections_.size(); ++s) {
    if (last[s] != kNoLine) continue;
    if (!out.empty() && !out.ends_with("\n\n")) out += '\n';
    out += '[' + Encode(IniUtf8(sections_[s].name), true) + "]\n";
    writeNew(sections_[s]);
  }
  return out;
}

const qvIniStore::Section* qvIniStore::FindSection(const qvString& section) const {
  for (const Section& s : sections_)
    if (s.name == section) return &s;
  return nullptr;
}

qvIniStore::Section* qvIniStore::FindSection(const qvString& section) {
  return const_cast<Section*>(static_cast<const qvIniStore*>(this)->FindSection(section));
}

const qvIniStore::Value* qvIniStore::Find(const qvString& section, const qvString& key) const {
  const Section* s = FindSection(section);
  if (!s) return nullptr;
  for (const Value& v : s->values)
    if (v.key == key) return &v;
  return nullptr;
}

void qvIniStore::Set(const qvString& section, const qvString& key, const qvString& text) {
  Section* s = FindSection(section);
  if (!s) s = &sections_.emplace_back(Section{section, {}});
  const size_t bytes = IniUtf8(text).size();
  for (Value& v : s->values)
    if (v.key == key) {
      v.text = text, v.bytes = bytes;
      return;
    }
  s->values.push_back(Value{key, text, bytes});
}

bool qvIniStore::Remove(const qvString& section, const qvString& key) {
  Section* s = FindSection(section);
  if (!s) return false;
  auto it = std::find_if(s->values.begin(), s->values.end(), [&](const Value& v) { return v.key == key; });
  if (it == s->values.end()) return false;
  s->values.erase(it);
  const size_t index = static_cast<size_t>(s - sections_.data());
  for (Line& l : lines_)
    if (l.kind == Line::kShadowed && l.section == index && l.key == key) l.kind = Line::kDropped;
  return true;
}
