// The INI reader: a cache of whole file texts, each indexed once by section and key.
#include "runtime/profile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <list>
#include <optional>
#include <utility>
#include <vector>

#include "port/file.h"
#include "port/paths.h"
#include "runtime/ascii.h"
#include "runtime/startup.h"
#include "runtime/strutil.h"
#include "runtime/text_form.h"

namespace {

constexpr std::size_t kMaxProfileLine = 511;
constexpr std::size_t kMaxProfileName = 255;
const char kSpecialChars[] = {'[', ']', '=', '\'', '"', ';', '^', '\0'};

// What tells one version of a file from the next: a change in place moves the time and
// usually the size, a replacement gives another inode.
struct FileVersion {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t mtimeNs = 0;
  bool operator==(const FileVersion&) const = default;
};

FileVersion VersionOf(std::string_view name) {
  struct stat st {};
  if (::stat(std::string(name).c_str(), &st) != 0) return {};
  return FileVersion{true, st.st_dev, st.st_ino, st.st_size,
                     static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

using ascii::IsSpace;

std::string_view TrimRightSpace(std::string_view s) {
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

std::size_t CopyOut(std::string_view value, char* buffer, std::size_t size) {
  if (size == 0) return 0;
  std::size_t n = std::min(value.size(), size - 1);
  if (n > 0) std::memcpy(buffer, value.data(), n);
  buffer[n] = '\0';
  return n;
}

// The next line from pos: up to its line feed, at most 511 characters (the rest of a
// longer line is the next line). pos moves past it and its line feed.
// Its line feed is looked for among the 511 characters a line can hold and the one after.
// NextLine, LineKey and NoCaseHash are inlined into the loops that index a section, which
// call them for every line of it: the calls cost more than their work.
[[gnu::always_inline]] inline std::string_view NextLine(std::string_view text, std::size_t& pos) {
  const char* const start = text.data() + pos;
  const std::size_t left = text.size() - pos;
  const std::size_t within = std::min(left, kMaxProfileLine + 1);
  if (const void* nl = std::memchr(start, '\n', within)) {
    const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(nl) - start);
    if (end <= kMaxProfileLine) {
      pos += end + 1;
      return {start, end};
    }
  }
  const std::size_t len = std::min(left, kMaxProfileLine);  // the rest, or a long line's first part
  pos += len;
  return {start, len};
}

bool IsHeader(std::string_view line) { return !line.empty() && line[0] == '['; }

// The name of a section header line: up to the first ']', or to the end.
std::string_view HeaderName(std::string_view line) {
  std::size_t close = line.find(']', 1);
  return line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
}

// A key line: its key (leading '=' passed over, trailing blanks and tabs dropped); rest is
// the line from the key on and eq the place of its '=' in rest (npos: none).
[[gnu::always_inline]] inline std::string_view LineKey(std::string_view line, std::string_view& rest,
                                                      std::size_t& eq) {
  rest = line;
  std::size_t skip = 0;
  while (skip < rest.size() && rest[skip] == '=') ++skip;
  rest.remove_prefix(skip);
  eq = rest.find('=');
  std::string_view lineKey = rest.substr(0, eq);
  while (!lineKey.empty() && (lineKey.back() == ' ' || lineKey.back() == '\t')) lineKey.remove_suffix(1);
  return lineKey;
}

// The value of a key line as a look-up with a buffer of size (at least 1) gives it: cut
// to size-1 characters, then out of its quotes when both ends of what is left are the
// same quote.
std::string_view ValueOf(std::string_view rest, std::size_t eq, std::size_t size) {
  std::string_view value = eq == std::string_view::npos ? std::string_view() : rest.substr(eq + 1);
  while (!value.empty() && IsSpace(value.front())) value.remove_prefix(1);
  if (std::size_t tab = value.find('\t'); tab != std::string_view::npos) value = value.substr(0, tab);
  value = TrimRightSpace(value).substr(0, size - 1);
  if (value.size() > 1 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
    value = value.substr(1, value.size() - 2);
  return value;
}

// The value of a key line into buffer: its length.
int CopyValue(std::string_view rest, std::size_t eq, char* buffer, std::size_t size) {
  return static_cast<int>(CopyOut(ValueOf(rest, eq, size), buffer, size));
}

// Clears buffer as a look-up starts: false when a listing has no room for its end.
bool StartLookup(const char* key, char* buffer, std::size_t size) {
  buffer[0] = '\0';
  if (key) return true;
  if (size < 2) return false;
  // A listing that does not fit still ends in a double NUL (its keys so far), and so does
  // the buffer, for a caller that walks it to its end: the rest is left as it was, the
  // buffers are kilobytes long and a program lists many sections.
  buffer[1] = buffer[size - 2] = buffer[size - 1] = '\0';
  return true;
}

// Walks the lines of the section from from on (where a line starts) up to the next
// header, handing each its key, the text after the key and the offset of its "=" as
// LineKey gives them, until line returns false. True when line stopped the walk.
template <typename Line>
bool WalkSection(std::string_view text, std::size_t from, std::string_view section, Line line) {
  bool entered = false;
  std::size_t pos = from;
  while (pos < text.size()) {
    std::string_view l = NextLine(text, pos);
    if (IsHeader(l)) {
      if (entered) return false;
      std::string_view name = HeaderName(l);
      entered = !name.empty() && StrEqualNoCase(name, section);
      continue;
    }
    if (!entered) continue;
    std::string_view rest;
    std::size_t eq = 0;
    std::string_view lineKey = LineKey(l, rest, eq);
    if (!line(lineKey, rest, eq)) return true;
  }
  return false;
}

// The look-up over text from from on, where a line starts.
int LookupFrom(std::string_view text, std::size_t from, std::string_view section, const char* key, char* buffer,
               std::size_t size, bool& found) {
  found = false;
  if (size == 0) return 0;
  if (!StartLookup(key, buffer, size)) return -1;
  std::size_t listed = 0;  // bytes collected by a listing, separators included
  auto endListing = [&]() -> int {
    buffer[listed] = '\0';
    if (listed > 0) found = true;
    return static_cast<int>(listed);
  };

  int result = 0;
  const bool stopped = WalkSection(text, from, section, [&](std::string_view lineKey, std::string_view rest, std::size_t eq) {
    if (!key) {
      if (lineKey.empty() || lineKey[0] == ';') return true;
      if (listed + lineKey.size() + 1 > size - 1) {
        buffer[listed] = '\0';
        found = true;
        result = -1;
        return false;
      }
      std::memcpy(buffer + listed, lineKey.data(), lineKey.size());
      listed += lineKey.size();
      buffer[listed++] = '\0';
      return true;
    }
    if (!StrEqualNoCase(lineKey, key)) return true;
    found = true;
    result = CopyValue(rest, eq, buffer, size);
    return false;
  });
  if (stopped) return result;
  return key ? 0 : endListing();
}

// The first line of each key of a section, in one open-addressed table (linear probing,
// at most half full): a section of the shipped files holds up to a few hundred keys (the
// messages), of which a program reads a few, so the index is one allocation rather than
// one a key. A slot keeps where its line starts, its length and the top bits of the hash
// of its key, eight bytes: the messages' table of a thousand slots is two pages to clear
// and fault in at every start, not six. The key itself is read again from the line when
// the bits agree. A text too long for 32-bit offsets (no INI file is) is not indexed: its
// look-ups walk the section's lines.
class KeyIndex {
 public:
  // Indexes the lines of text from from to end (end: where the next header starts).
  void Build(std::string_view text, std::size_t from, std::size_t end) {
    from_ = from;
    end_ = end;
    slots_.clear();
    if (std::max(from, std::min(end, text.size())) >= kEmpty) return;
    // Every line ends in a line feed or is cut at 511 characters (or is the last).
    const std::size_t upTo = std::max(from, std::min(end, text.size()));
    std::size_t lines = (upTo - from) / kMaxProfileLine + 1;
    const char* p = text.data() + from;
    const char* const stop = text.data() + upTo;
    while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(stop - p))))) {
      ++lines;
      ++p;
    }
    std::size_t size = 2;
    while (size < 2 * lines) size *= 2;
    slots_.assign(size, Slot{});
    std::size_t pos = from;
    while (pos < end) {
      const std::size_t at = pos;
      std::string_view line = NextLine(text, pos);
      std::string_view rest;
      std::size_t eq = 0;
      std::string_view key = LineKey(line, rest, eq);
      const std::size_t hash = NoCaseHash{}(key);
      Slot& slot = Probe(text, key, hash);
      if (slot.line == kEmpty)
        slot = Slot{static_cast<std::uint32_t>(at), static_cast<std::uint16_t>(line.size()), TagOf(hash)};
    }
  }

  // The first line of key, or nothing.
  std::optional<std::string_view> Find(std::string_view text, std::string_view key) {
    if (slots_.empty()) return FirstLineOf(text, key);
    const Slot& slot = Probe(text, key, NoCaseHash{}(key));
    if (slot.line == kEmpty) return std::nullopt;
    return text.substr(slot.line, slot.length);
  }

 private:
  static constexpr std::uint32_t kEmpty = UINT32_MAX;
  struct Slot {
    std::uint32_t line = kEmpty;  // where the line starts
    std::uint16_t length = 0;     // at most 511
    std::uint16_t tag = 0;        // the hash's top 16 bits
  };
  static_assert(kMaxProfileLine <= UINT16_MAX);

  static std::uint16_t TagOf(std::size_t hash) { return static_cast<std::uint16_t>(std::uint64_t{hash} >> 48); }

  // The slot of key, or the empty slot where it would go.
  Slot& Probe(std::string_view text, std::string_view key, std::size_t hash) {
    const std::size_t mask = slots_.size() - 1;
    const std::uint16_t tag = TagOf(hash);
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.line == kEmpty) return slot;
      if (slot.tag != tag) continue;
      std::string_view rest;
      std::size_t eq = 0;
      if (StrEqualNoCase(LineKey(text.substr(slot.line, slot.length), rest, eq), key)) return slot;
    }
  }

  // The look-up of a section left unindexed: its lines in turn.
  std::optional<std::string_view> FirstLineOf(std::string_view text, std::string_view key) const {
    std::size_t pos = from_;
    while (pos < end_ && pos < text.size()) {
      std::string_view line = NextLine(text, pos);
      std::string_view rest;
      std::size_t eq = 0;
      if (StrEqualNoCase(LineKey(line, rest, eq), key)) return line;
    }
    return std::nullopt;
  }

  std::size_t from_ = 0, end_ = 0;
  std::vector<Slot> slots_;
};

// Where a look-up of a cached text ends: only the first section of a name is ever
// searched, and in it the first line of a key. The sections are found when the text is
// read; a section's keys when it is first looked into (a program reads a few sections of
// files that hold many). Names are views into the text.
struct SectionIndex {
  std::size_t header = 0;  // where its header line starts
  std::size_t end = 0;     // where the next header line starts, or the text's end
  bool keysIndexed = false;
  KeyIndex keys;
};
// The sections of a text by name, in one open-addressed table as KeyIndex keeps keys (a
// key file holds a hundred sections): a slot holds the hash of a name and its section's
// place in the list, 0 when empty.
class TextIndex {
 public:
  // The section first named name, or null.
  SectionIndex* Find(std::string_view name) {
    if (slots_.empty()) return nullptr;
    const Slot& slot = Probe(name, NoCaseHash{}(name));
    return slot.section == 0 ? nullptr : &sections_[slot.section - 1].index;
  }
  // Adds the section of name where its header line starts, unless one of that name is
  // there: the section's place in the list, or npos.
  std::size_t Add(std::string_view name, std::size_t header) {
    if (2 * (sections_.size() + 1) > slots_.size()) Grow();
    const std::size_t hash = NoCaseHash{}(name);
    Slot& slot = Probe(name, hash);
    if (slot.section != 0) return std::string_view::npos;
    sections_.push_back(Named{name, hash, {}});
    sections_.back().index.header = header;
    slot.section = sections_.size();
    return sections_.size() - 1;
  }
  SectionIndex& At(std::size_t place) { return sections_[place].index; }
  void Clear() {
    sections_.clear();
    slots_.clear();
  }

 private:
  struct Named {
    std::string_view name;  // a view into the text
    std::size_t hash;
    SectionIndex index;
  };
  struct Slot {
    std::size_t section = 0;  // its place in sections_ plus one; 0: empty
  };

  Slot& Probe(std::string_view name, std::size_t hash) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.section == 0) return slot;
      const Named& named = sections_[slot.section - 1];
      if (named.hash == hash && StrEqualNoCase(named.name, name)) return slot;
    }
  }

  void Grow() {
    slots_.assign(std::max<std::size_t>(16, 2 * slots_.size()), Slot{});
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t n = 0; n < sections_.size(); ++n) {
      std::size_t i = sections_[n].hash & mask;
      while (slots_[i].section != 0) i = (i + 1) & mask;
      slots_[i].section = n + 1;
    }
  }

  std::vector<Named> sections_;
  std::vector<Slot> slots_;
};

// Where the next header line starts from lineStart on (where a line starts), or npos.
// Only the headers matter here, so the text is searched for '[' rather than read line by
// line. A '[' starts a line when it follows a line feed; with a line feed among the 511
// characters before it and not right before it, it does not (a line starts after every
// line feed, and a line is read as lines of 511 only past 511 characters). Without one
// it may be where a long line's next part starts, which reading the lines tells.
std::size_t NextHeader(std::string_view text, std::size_t lineStart) {
  const char* const data = text.data();
  std::size_t pos = lineStart;
  while (pos < text.size()) {
    const void* found = std::memchr(data + pos, '[', text.size() - pos);
    if (!found) return std::string_view::npos;
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - data);
    if (at == lineStart || data[at - 1] == '\n') return at;
    const std::size_t from = std::max(lineStart, at - std::min(at, kMaxProfileLine));
    if (const void* nl = std::memchr(data + from, '\n', at - from)) {
      lineStart = static_cast<std::size_t>(static_cast<const char*>(nl) - data) + 1;
      pos = at + 1;
      continue;
    }
    std::size_t line = lineStart;
    while (line < at) NextLine(text, line);
    if (line == at) return at;
    lineStart = pos = line;
  }
  return std::string_view::npos;
}

TextIndex IndexText(std::string_view text) {
  TextIndex index;
  constexpr std::size_t kNone = std::string_view::npos;
  std::size_t current = kNone;  // the section whose lines are passing; none between them
  for (std::size_t at = NextHeader(text, 0); at != kNone;) {
    std::size_t pos = at;
    std::string_view line = NextLine(text, pos);
    if (current != kNone) index.At(current).end = at;
    std::string_view name = HeaderName(line);
    current = name.empty() ? kNone : index.Add(name, at);
    at = NextHeader(text, pos);
  }
  if (current != kNone) index.At(current).end = text.size();
  return index;
}

struct CacheEntry {
  std::string name;
  std::optional<std::string> text;
  std::string problem;  // why the file gave no text: for its reader to say
  FileVersion version{};
  mutable TextIndex index;  // a section's keys are indexed as it is first looked into
};

std::list<CacheEntry> g_cache;
std::string g_fileName;
bool g_watchChanges = false;

// Text mode as DOS knew it: CR LF becomes LF and a Ctrl-Z ends the text. A NUL ends it
// too, since the look-up works on NUL-terminated text.
std::string NormaliseText(std::string raw) {
  // Two scans (memchr each) rather than one find_first_of, which compares every byte
  // against the set in a call of its own.
  if (std::size_t end = raw.find('\0'); end != std::string::npos) raw.resize(end);
  if (std::size_t end = raw.find('\x1a'); end != std::string::npos) raw.resize(end);
  if (raw.find("\r\n") == std::string::npos) return raw;
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    out += raw[i];
  }
  return out;
}

void LoadEntry(CacheEntry& e) {
  e.version = g_watchChanges ? VersionOf(e.name) : FileVersion{};
  e.index.Clear();  // it points into the text
  e.text.reset();
  e.problem.clear();
  std::optional<std::string> raw = port::ReadWholeFile(e.name);
  if (!raw) {
    e.problem = "cannot read INI file " + e.name + ": " + std::strerror(errno);
    return;
  }
  // A byte-order mark is no part of the first section's name. UTF-16 is refused as a
  // whole: read as bytes every key would be missing, each with its default, unsaid.
  const TextHead head = SniffTextHead(*raw);
  if (IsUtf16(head.encoding)) {
    e.problem = "INI file " + e.name + " is " + TextEncodingName(head.encoding) + ": save it as UTF-8";
    return;
  }
  raw->erase(0, head.markLength);
  e.text = NormaliseText(std::move(*raw));
  e.index = IndexText(*e.text);
}

const CacheEntry& ProfileLoadFile(std::string_view name) {
  for (auto& e : g_cache) {
    // Nearly every look-up names its file as the one before did: compared as bytes first.
    if (e.name != name && !StrEqualNoCase(e.name, name)) continue;
    if (g_watchChanges && VersionOf(e.name) != e.version) LoadEntry(e);
    return e;
  }
  CacheEntry& e = g_cache.emplace_back();
  e.name = std::string(name);
  LoadEntry(e);
  return e;
}

// The first line of section/key in a cached file, through its index, or nothing.
std::optional<std::string_view> CachedLine(const CacheEntry& e, std::string_view section, std::string_view key) {
  if (!e.text) return std::nullopt;
  const std::string_view text = *e.text;
  SectionIndex* found = e.index.Find(section);
  if (!found) return std::nullopt;
  SectionIndex& s = *found;
  if (!s.keysIndexed) {
    std::size_t pos = s.header;
    NextLine(text, pos);  // its header
    s.keys.Build(text, pos, s.end);
    s.keysIndexed = true;
  }
  return s.keys.Find(text, key);
}

// The look-up of ProfileLookupText over a cached file, through its index.
int LookupCached(const CacheEntry& e, std::string_view section, const char* key, char* buffer, std::size_t size,
                 bool& found) {
  found = false;
  if (!e.text) return 0;
  // A listing is rare: it reads the section's lines from its header on.
  if (!key) {
    const std::string_view text = *e.text;
    const SectionIndex* header = e.index.Find(section);
    return LookupFrom(text, header ? header->header : text.size(), section, key, buffer, size,
                      found);
  }
  if (size == 0) return 0;
  StartLookup(key, buffer, size);
  std::optional<std::string_view> line = CachedLine(e, section, key);
  if (!line) return 0;
  std::string_view rest;
  std::size_t eq = 0;
  LineKey(*line, rest, eq);
  found = true;
  return CopyValue(rest, eq, buffer, size);
}

// The names a listing of the section into a buffer of size collects, from its header at
// from on: the keys that are neither empty nor remarks, as long as each fits with its
// separator and the closing NUL (as LookupFrom collects them).
std::vector<std::string> ListFrom(std::string_view text, std::size_t from, std::string_view section,
                                  std::size_t size) {
  std::vector<std::string> names;
  if (size < 2) return names;
  std::size_t listed = 0;  // bytes the buffer would hold, separators included
  WalkSection(text, from, section, [&](std::string_view lineKey, std::string_view, std::size_t) {
    if (lineKey.empty() || lineKey[0] == ';') return true;
    if (listed + lineKey.size() + 1 > size - 1) return false;
    names.emplace_back(lineKey);
    listed += lineKey.size() + 1;
    return true;
  });
  return names;
}

std::string ProfileDefaultFileName() {
  const char* arg0 = StartupGetArg(0);
  std::string name = arg0 ? std::string(arg0).substr(0, kMaxProfileName) : std::string("vorlane");
  // Everything from the first dot of the last component goes.
  for (std::size_t i = name.size(); i-- > 0;) {
    char c = name[i];
    if (c == '\\' || c == '/' || c == ':') break;
    if (c == '.') name.resize(i);
  }
  name += ".ini";
  std::size_t sep = name.find_last_of("\\/:");
  std::string last = sep == std::string::npos ? name : name.substr(sep + 1);
  if (auto found = port::SearchPath(last)) return *found;
  return name;
}

}  // namespace

int ProfileLookupText(std::string_view text, std::string_view section, const char* key, char* buffer,
                      std::size_t size, bool& found) {
  return LookupFrom(text, 0, section, key, buffer, size, found);
}

int ProfileGetString(std::string_view section, const char* key, std::string_view def, char* buffer,
                     std::size_t size, const char* file) {
  if (size == 0) return 0;
  std::string_view name = (file && *file) ? std::string_view(file) : std::string_view(ProfileGetFileName());
  bool found = false;
  int n = LookupCached(ProfileLoadFile(name), section, key, buffer, size, found);
  if (!found) {
    n = static_cast<int>(CopyOut(def, buffer, size));
    // A listing's default ends in a double NUL like any listing.
    if (!key && static_cast<std::size_t>(n) + 1 < size) buffer[n + 1] = '\0';
  }
  return n;
}

std::string ProfileGetString(std::string_view section, std::string_view key, std::string_view def,
                             std::size_t size, const char* file) {
  if (std::optional<std::string> value = ProfileFindString(section, key, size, file)) return std::move(*value);
  return std::string(def.substr(0, size == 0 ? 0 : size - 1));
}

std::optional<std::string> ProfileFindString(std::string_view section, std::string_view key, std::size_t size,
                                             const char* file) {
  std::string_view name = (file && *file) ? std::string_view(file) : std::string_view(ProfileGetFileName());
  std::optional<std::string_view> line = CachedLine(ProfileLoadFile(name), section, key);
  if (!line) return std::nullopt;
  std::string_view rest;
  std::size_t eq = 0;
  LineKey(*line, rest, eq);
  return std::string(ValueOf(rest, eq, size == 0 ? 1 : size));
}

std::vector<std::string> ProfileKeyNames(std::string_view section, std::size_t size, const char* file) {
  std::string_view name = (file && *file) ? std::string_view(file) : std::string_view(ProfileGetFileName());
  const CacheEntry& e = ProfileLoadFile(name);
  if (!e.text) return {};
  const SectionIndex* header = e.index.Find(section);
  if (!header) return {};
  return ListFrom(*e.text, header->header, section, size);
}

int ProfileGetInt(std::string_view section, std::string_view key, int def, const char* file) {
  std::string_view name = (file && *file) ? std::string_view(file) : std::string_view(ProfileGetFileName());
  std::optional<std::string_view> line = CachedLine(ProfileLoadFile(name), section, key);
  if (!line) return def;
  std::string_view rest;
  std::size_t eq = 0;
  LineKey(*line, rest, eq);
  char buffer[100];
  CopyValue(rest, eq, buffer, sizeof buffer);
  long v = std::strtol(buffer, nullptr, 10);  // 0 when there are no digits
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int>(v);
}

void ProfileSetFile(std::string_view name) {
  g_fileName = std::string(name.substr(0, kMaxProfileName));
  ProfileLoadFile(g_fileName);
}

std::string ProfileFileProblem(const char* file) {
  return ProfileLoadFile(file != nullptr ? std::string_view(file) : std::string_view(ProfileGetFileName())).problem;
}

const std::string& ProfileGetFileName() {
  if (g_fileName.empty()) g_fileName = ProfileDefaultFileName();
  return g_fileName;
}

void ProfileFreeCache() {
  g_cache.clear();
  g_fileName.clear();
}

void ProfileWatchChanges(bool on) { g_watchChanges = on; }

void ProfileUnload(const char* file) {
  std::string name = (file && *file) ? std::string(file) : ProfileGetFileName();
  g_cache.remove_if([&](const CacheEntry& e) { return StrEqualNoCase(e.name, name); });
}

const char* ProfileGetSpecialChars() { return kSpecialChars; }
