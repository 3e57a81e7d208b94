// Translation descriptors: the built-in ones, the user translations of the key file, the
// overrides its "Translate %d to %d" sections apply, and the known-missing list.
//
// Overrides, one key each (values up to 59 characters):
//   <code>=<code>            the source code maps to a fixed target
//   <first>-<last>=<code>    every code of the range maps to the fixed target
//   <code or range>=+<n>     each code is shifted by the signed offset (also -<n>)
// Codes are read with SymSetParseCode; keys beginning with 'D' or 'T' (DefaultChar,
// Tablefile) are no overrides, and a value that starts with neither a digit nor a sign is
// ignored. Byte tables take codes 0 to 255 of a range; the rest of it is passed over.
#include "runtime/symset_translation.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <unordered_map>

#include "runtime/ascii.h"
#include "runtime/symset_bytetables.h"
#include "runtime/symset_tablefile.h"

namespace {

constexpr std::size_t kMaxMissing = 512;
constexpr std::size_t kMaxSectionKeys = 32768;
constexpr std::size_t kMaxRemembered = 4096;

struct Missing {
  SymSetId from;
  SymSetId to;
  bool reported;
};

// A pair of sets as one key.
uint64_t PairKey(SymSetId from, SymSetId to) {
  return static_cast<uint64_t>(static_cast<uint32_t>(from)) << 32 | static_cast<uint32_t>(to);
}

// The built-in function translations, behind the 14 byte tables.
struct BuiltinFunction {
  SymSetId source;
  SymSetId target;
  SymSetTranslateFn function;
  uint16_t defaultCode;
};
constexpr BuiltinFunction kBuiltinFunctions[] = {
    {36, 35, SymSetDoubleByteReplace, 0xA153},
    {37, 30, SymSetDoubleByteReplace, 0xA153},
    {10, 13, SymSetShiftJISToJIS, 0x2176},
    {13, 10, SymSetJISToShiftJIS, 0x8196},
};
constexpr std::size_t kByteTableCount = std::size(kSymSetByteTableInfos);
constexpr std::size_t kBuiltinCount = kByteTableCount + std::size(kBuiltinFunctions);

struct Translations {
  // The built-in descriptors in their order, each made when its pair is first asked for
  // (a job converts between two or three pairs of the 18).
  std::array<std::unique_ptr<SymSetTranslation>, kBuiltinCount> builtins;
  std::vector<std::unique_ptr<SymSetTranslation>> users;
  std::vector<Missing> missing;
  SymSetTranslation identity;
  // Every text converted asks for its pair's descriptor, so the answers of the lists above
  // are kept by pair: the descriptor found first in them, and the place of a missing pair.
  std::unordered_map<uint64_t, SymSetTranslation*> found;
  std::unordered_map<uint64_t, std::size_t> missingAt;
};

Translations g_tr;

std::string Section(SymSetId from, SymSetId to) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "Translate %d to %d", from, to);
  return buf;
}

SymSetId BuiltinSource(std::size_t i) {
  return i < kByteTableCount ? kSymSetByteTableInfos[i].source : kBuiltinFunctions[i - kByteTableCount].source;
}

SymSetId BuiltinTarget(std::size_t i) {
  return i < kByteTableCount ? kSymSetByteTableInfos[i].target : kBuiltinFunctions[i - kByteTableCount].target;
}

// The built-in descriptor i, made on its first use.
SymSetTranslation* Builtin(std::size_t i) {
  std::unique_ptr<SymSetTranslation>& slot = g_tr.builtins[i];
  if (slot) return slot.get();
  auto t = std::make_unique<SymSetTranslation>();
  t->source = BuiltinSource(i), t->target = BuiltinTarget(i);
  if (i < kByteTableCount) {
    const SymSetByteTableInfo& table = kSymSetByteTableInfos[i];
    t->kind = kSymSetByteTable;
    t->bytes = SymSetBuiltinByteTable(i);
    t->defaultByte = table.defaultByte, t->defaultCode = table.defaultByte;
  } else {
    const BuiltinFunction& f = kBuiltinFunctions[i - kByteTableCount];
    t->kind = kSymSetFunction, t->function = f.function;
    t->defaultCode = f.defaultCode, t->defaultByte = static_cast<uint8_t>(f.defaultCode & 0xFF);
  }
  slot = std::move(t);
  return slot.get();
}

void MakeIdentity() {
  if (g_tr.identity.loaded) return;
  g_tr.identity.source = g_tr.identity.target = kSymSetUnicode;
  g_tr.identity.kind = kSymSetIdentity;
  g_tr.identity.loaded = true;
}

Missing* FindMissing(SymSetId from, SymSetId to) {
  auto it = g_tr.missingAt.find(PairKey(from, to));
  return it == g_tr.missingAt.end() ? nullptr : &g_tr.missing[it->second];
}

// Adds the pair to the known-missing list while it has room.
void PushMissing(SymSetId from, SymSetId to, bool reported) {
  if (g_tr.missing.size() >= kMaxMissing) return;
  g_tr.missingAt.emplace(PairKey(from, to), g_tr.missing.size());
  g_tr.missing.push_back({from, to, reported});
}

// The first descriptor of the pair in the built-in and user lists, or nullptr.
SymSetTranslation* Listed(SymSetId from, SymSetId to) {
  if (auto it = g_tr.found.find(PairKey(from, to)); it != g_tr.found.end()) return it->second;
  for (std::size_t i = 0; i < kBuiltinCount; ++i)
    if (BuiltinSource(i) == from && BuiltinTarget(i) == to) return g_tr.found[PairKey(from, to)] = Builtin(i);
  for (auto& t : g_tr.users)
    if (t->source == from && t->target == to) return g_tr.found[PairKey(from, to)] = t.get();
  // Pairs found in neither list are kept only up to a bound, since data can name any set.
  if (g_tr.found.size() < kMaxRemembered) g_tr.found.emplace(PairKey(from, to), nullptr);
  return nullptr;
}

using ascii::IsHexDigit;

// Splits an override key into its range: the last code follows the first '-' after a
// run of digits, 'U', '+' and 'x' (hexadecimal digits count as digits here, so that
// "0x4A-0x5A" is a range as "65-90" is).
void ParseRange(std::string_view key, int32_t& first, int32_t& last) {
  first = last = SymSetParseCode(key);
  std::size_t i = 0;
  while (i < key.size() && (IsHexDigit(key[i]) || key[i] == 'U' || key[i] == 'u' || key[i] == '+' || key[i] == 'x' ||
                            key[i] == 'X'))
    ++i;
  if (i > 0 && i < key.size() && key[i] == '-') last = SymSetParseCode(key.substr(i + 1));
}

void ApplyOverride(SymSetTranslation& t, const SymSetOverride& o) {
  switch (t.kind) {
    case kSymSetByteTable:
    case kSymSetWideTable:
      for (int32_t code = std::max(o.first, 0); code <= std::min(o.last, 255); ++code) {
        int32_t value = o.fixed ? o.target : code + o.offset;
        if (t.kind == kSymSetByteTable) t.bytes[static_cast<std::size_t>(code)] = static_cast<uint8_t>(value & 0xFF);
        else t.codes[static_cast<std::size_t>(code)] = static_cast<uint16_t>(value & 0xFFFF);
      }
      break;
    case kSymSetPairTable:
      if (t.pairs) t.pairs->overrides.push_back(o);
      t.direct.clear();  // built again with the override
      break;
    default:
      break;  // functions take no overrides
  }
}

void LearnLeads(SymSetTranslation& t) {
  if (t.leadsKnown) return;
  SymSetLeadBytes(t.source, t.sourceLead);
  SymSetLeadBytes(t.target, t.targetLead);
  t.leadsKnown = true;
}

void Copy(const uint8_t* s, std::size_t n, SymSetSink& sink) {
  for (std::size_t i = 0; i < n && sink.Room(1); ++i) sink.Put(s[i]);
}

// A 16-bit code of the target set: two bytes when its high byte is a lead byte there.
bool PutCode(uint16_t code, bool twoBytes, SymSetSink& sink) {
  if (!sink.Room(twoBytes ? 2 : 1)) return false;
  if (twoBytes) sink.PutBE(code);
  else sink.Put(static_cast<uint8_t>(code & 0xFF));
  return true;
}

void TranslateWide(SymSetTranslation& t, const uint8_t* s, std::size_t n, SymSetSink& sink) {
  int cls = SymSetGetClass(t.target);
  if (cls != kSymSetClassLeadByte && cls != kSymSetClassTwoByte) return;  // nothing to translate into
  LearnLeads(t);
  for (std::size_t i = 0; i < n; ++i) {
    uint16_t code = t.codes[s[i]];
    if (!PutCode(code, t.targetLead[code >> 8], sink)) return;
  }
}

constexpr std::size_t kLookUpsBeforeDirect = 4096;  // source bytes

// The target of every source code of a pair table, as SymSetMapCode gives it: the
// default, then the pairs, then the overrides from the last to the first, so that the
// first override that holds a code decides it.
void BuildDirect(SymSetTranslation& t) {
  const SymSetPairs& p = *t.pairs;
  t.direct.assign(std::size_t{1} << 16, p.defaultChar);
  for (const SymSetPair& pair : p.pairs) t.direct[pair.source] = pair.target;
  for (auto o = p.overrides.rbegin(); o != p.overrides.rend(); ++o)
    for (int32_t code = std::max(o->first, 0); code <= std::min(o->last, 0xFFFF); ++code)
      t.direct[static_cast<std::size_t>(code)] = static_cast<uint16_t>((o->fixed ? o->target : code + o->offset) & 0xFFFF);
}

void TranslatePairs(SymSetTranslation& t, const uint8_t* s, std::size_t n, SymSetSink& sink) {
  LearnLeads(t);
  // The table of all 65536 codes pays once a job translates a fair amount of text; a
  // short job looks each code up in the pairs.
  const bool lookUp = t.direct.empty() && t.lookedUp + n <= kLookUpsBeforeDirect;
  if (lookUp) t.lookedUp += n;
  else if (t.direct.empty()) BuildDirect(t);
  for (std::size_t i = 0; i < n;) {
    uint16_t code = s[i];
    if (t.sourceLead[s[i]] && i + 1 < n) {
      code = static_cast<uint16_t>(s[i] << 8 | s[i + 1]);
      i += 2;
    } else {
      ++i;
    }
    uint16_t target = lookUp ? SymSetMapCode(*t.pairs, code) : t.direct[code];
    if (!PutCode(target, t.targetLead[target >> 8], sink)) return;
  }
}

}  // namespace

uint16_t SymSetMapCode(const SymSetPairs& p, uint16_t code) {
  for (const SymSetOverride& o : p.overrides)
    if (code >= o.first && code <= o.last)
      return static_cast<uint16_t>((o.fixed ? o.target : code + o.offset) & 0xFFFF);
  auto it = std::lower_bound(p.pairs.begin(), p.pairs.end(), code,
                             [](const SymSetPair& pair, uint16_t c) { return pair.source < c; });
  if (it != p.pairs.end() && it->source == code) return it->target;
  return p.defaultChar;
}

std::optional<bool> SymSetTableKeepsAscii(SymSetTranslation& t, bool fromUnits, bool intoUnits) {
  constexpr uint16_t kFirst = 32, kLast = 126;
  if (t.kind == kSymSetWideTable) {
    // TranslateWide: each byte its code, into a set of lead bytes or two-byte codes only.
    const int cls = SymSetGetClass(t.target);
    if (fromUnits || (cls != kSymSetClassLeadByte && cls != kSymSetClassTwoByte)) return std::nullopt;
    LearnLeads(t);
    if (t.targetLead[0] != intoUnits) return std::nullopt;
    for (uint16_t c = kFirst; c <= kLast; ++c)
      if (t.codes[c] != c) return false;
    return true;
  }
  if (t.kind != kSymSetPairTable || !t.pairs) return std::nullopt;
  LearnLeads(t);
  // As TranslatePairs reads them: a unit's high byte 0 leads, and takes its low byte with
  // it; a byte of its own leads nothing.
  if (fromUnits && !t.sourceLead[0]) return std::nullopt;
  if (!fromUnits)
    for (uint16_t c = kFirst; c <= kLast; ++c)
      if (t.sourceLead[c]) return std::nullopt;
  // A code under 256 goes out as two bytes exactly where 0 leads in the target.
  if (t.targetLead[0] != intoUnits) return std::nullopt;
  // A character given as another code writes other bytes where it stands, or more bytes.
  for (uint16_t c = kFirst; c <= kLast; ++c)
    if ((t.direct.empty() ? SymSetMapCode(*t.pairs, c) : t.direct[c]) != c) return false;
  return true;
}

bool SymSetIsKnownMissing(SymSetId from, SymSetId to) { return FindMissing(from, to) != nullptr; }

void SymSetAddMissing(SymSetId from, SymSetId to) {
  if (!FindMissing(from, to)) PushMissing(from, to, false);
}

bool SymSetMissingListFull() { return g_tr.missing.size() >= kMaxMissing; }

void SymSetReportMissing(SymSetId from, SymSetId to) {
  Missing* m = FindMissing(from, to);
  if (m && m->reported) return;
  if (m) m->reported = true;
  else PushMissing(from, to, true);
  SymSetReport(kSymSetMsgNoTranslation, SymSetGetDescription(from), SymSetGetDescription(to));
}

SymSetTranslation* SymSetFindTranslation(SymSetId from, SymSetId to) {
  if (from == kSymSetUnicode && to == kSymSetUnicode) {
    MakeIdentity();
    return &g_tr.identity;
  }
  if (SymSetIsKnownMissing(from, to)) return nullptr;
  if (SymSetTranslation* t = Listed(from, to)) {
    if (!t->failed) return t;
    SymSetAddMissing(from, to);
    return nullptr;
  }
  if (!SymSetKeyNames(Section(from, to), kMaxSectionKeys).empty())
    if (SymSetTranslation* t = SymSetAddUserTranslation(from, to)) return t;
  SymSetAddMissing(from, to);
  return nullptr;
}

SymSetTranslation* SymSetFindFailedTranslation(SymSetId from, SymSetId to) {
  SymSetTranslation* t = Listed(from, to);
  return t && t->failed ? t : nullptr;
}

SymSetTranslation* SymSetAddUserTranslation(SymSetId from, SymSetId to) {
  std::string section = Section(from, to);
  auto t = std::make_unique<SymSetTranslation>();
  t->source = from, t->target = to;
  std::string def = SymSetKeyString(section, "DefaultChar");
  int32_t code = def.empty() ? 0x20 : SymSetParseCode(def);
  t->defaultByte = static_cast<uint8_t>(code & 0xFF);
  t->defaultCode = static_cast<uint16_t>(code & 0xFFFF);
  switch (SymSetGetClass(from)) {
    case kSymSetClassSingle:
      if (SymSetGetClass(to) == kSymSetClassSingle) {
        t->kind = kSymSetByteTable;
        for (int b = 0; b < 256; ++b) t->bytes[static_cast<std::size_t>(b)] = static_cast<uint8_t>(b);
      } else {
        t->kind = kSymSetWideTable;
        t->codes.fill(t->defaultCode);
      }
      break;
    case kSymSetClassLeadByte:
    case kSymSetClassReserved:
    case kSymSetClassTwoByte:
      t->kind = kSymSetPairTable;
      t->tableFile = SymSetKeyString(section, "Tablefile", "", 260);
      break;
    default:
      return nullptr;  // four-byte, UTF-7 and UTF-8 sources have no translation kind
  }
  g_tr.users.push_back(std::move(t));
  g_tr.found.erase(PairKey(from, to));  // the lists are searched again, in their order
  return g_tr.users.back().get();
}

bool SymSetLoadOverrides(SymSetTranslation& t) {
  std::string section = Section(t.source, t.target);
  if (t.kind == kSymSetByteTable || t.kind == kSymSetWideTable) {
    std::string file = SymSetKeyString(section, "Tablefile", "", 260);
    if (!file.empty()) {
      std::vector<SymSetPair> pairs;
      if (!SymSetLoadTableFile(file, t.source, t.target, pairs)) return false;
      // Each pair is a fixed override of one code (ApplyOverride's loop for a range of one).
      for (const SymSetPair& p : pairs) {
        if (p.source > 255) continue;
        if (t.kind == kSymSetByteTable) t.bytes[p.source] = static_cast<uint8_t>(p.target & 0xFF);
        else t.codes[p.source] = p.target;
      }
    }
  }
  std::vector<std::string> keys = SymSetKeyNames(section, kMaxSectionKeys);
  if (keys.empty()) return true;
  char msg[96];
  std::snprintf(msg, sizeof msg, "VORLKEYS: Loading %d to %d overrides.", t.source, t.target);
  SymSetReport(kSymSetMsgInfo, msg, nullptr);
  for (const std::string& key : keys) {
    std::string_view k = key;
    while (!k.empty() && std::isspace(static_cast<unsigned char>(k.front()))) k.remove_prefix(1);
    if (k.empty()) continue;
    char first = static_cast<char>(std::toupper(static_cast<unsigned char>(k.front())));
    if (first == 'D' || first == 'T') continue;
    SymSetOverride o{};
    ParseRange(k, o.first, o.last);
    std::string value = SymSetKeyString(section, key, "", 60);
    if (value.empty()) continue;
    if (std::isdigit(static_cast<unsigned char>(value[0]))) {
      o.fixed = true;
      o.target = SymSetParseCode(value);
    } else if (value[0] == '+' || value[0] == '-') {
      o.offset = SymSetParseCode(value);
    } else {
      continue;
    }
    ApplyOverride(t, o);
  }
  return true;
}

bool SymSetTranslationReady(SymSetTranslation& t) {
  if (t.loaded) return !t.failed;
  t.loaded = true;
  if (t.kind == kSymSetPairTable && !t.pairs) {
    auto pairs = std::make_unique<SymSetPairs>();
    pairs->defaultChar = t.defaultCode;
    if (!SymSetLoadTableFile(t.tableFile, t.source, t.target, pairs->pairs)) {
      t.failed = true;
      return false;
    }
    t.pairs = std::move(pairs);
  }
  if (!SymSetLoadOverrides(t)) t.failed = true;
  return !t.failed;
}

void SymSetTranslate(SymSetTranslation& t, const uint8_t* s, std::size_t n, SymSetSink& sink) {
  bool ready = SymSetTranslationReady(t);
  switch (t.kind) {
    case kSymSetIdentity:
      Copy(s, n, sink);
      return;
    case kSymSetByteTable:
      if (!ready) return Copy(s, n, sink);
      for (std::size_t i = 0; i < n && sink.Room(1); ++i) sink.Put(t.bytes[s[i]]);
      return;
    case kSymSetWideTable:
      if (ready) return TranslateWide(t, s, n, sink);
      if (SymSetGetClass(t.target) != kSymSetClassTwoByte) return Copy(s, n, sink);
      for (std::size_t i = 0; i < n && sink.Room(2); ++i) sink.PutBE(s[i]);  // each byte as one unit
      return;
    case kSymSetPairTable:
      if (!ready) return Copy(s, n, sink);
      return TranslatePairs(t, s, n, sink);
    case kSymSetFunction:
      t.function(t.source, t.target, s, n, sink);
      return;
    default:
      return;
  }
}

void SymSetFreeTranslations() { g_tr = Translations{}; }
