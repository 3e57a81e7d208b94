// Makes the symbol-set data that the runtime ships, from the C library's iconv:
//
//   INCDIR/byte_<s>_<t>.inc          the 14 built-in byte tables (256 values each; a byte
//                                    whose character the target lacks gets the table's
//                                    substitute), which the runtime library compiles
//   SHAREDIR/tables/<s>to102.tbl     each set with a code page to UTF-16 (set 102)
//   SHAREDIR/tables/102to<s>.tbl     and back, as translation table files
//   SHAREDIR/VorlKeys.ini            the key file naming those tables
//
//   gen-symset-tables INCDIR SHAREDIR
//
// The build runs it (src/runtime/CMakeLists.txt) into the build tree: INCDIR is
// generated/runtime/tables, SHAREDIR the tree's share/, from which the files install.
// Output is deterministic for one C library version. A table file of SHAREDIR/tables that
// this run does not write is removed, so that none is left over from an earlier list.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "port/iconv.h"
#include "runtime/symset_bytetables.h"
#include "runtime/symset_codepage.h"
#include "runtime/symset_internal.h"

namespace {

constexpr const char* kUnicode = "UTF-16BE";

std::string Name(int codePage) { return std::string(port::IconvNameForCodePage(codePage)); }

std::string Unit(uint16_t u) { return std::string{static_cast<char>(u >> 8), static_cast<char>(u & 0xFF)}; }

// A code of the set to one UTF-16 unit, when the charset has it as one BMP character.
class Decoder {
 public:
  explicit Decoder(const SymSetCodePage& cp) : cp_(cp), cd_(port::Iconv::Open(kUnicode, Name(cp.codePage))) {}
  bool ok() const { return cd_.has_value(); }
  std::optional<uint16_t> operator()(uint16_t code) {
    auto out = cd_->Convert(SymSetCodePageBytes(cp_, code));
    if (!out || out->size() != 2) return std::nullopt;
    auto u = static_cast<uint16_t>(static_cast<uint8_t>((*out)[0]) << 8 | static_cast<uint8_t>((*out)[1]));
    if (u >= 0xD800 && u <= 0xDFFF) return std::nullopt;
    return u;
  }

 private:
  SymSetCodePage cp_;
  std::optional<port::Iconv> cd_;
};

// One UTF-16 unit to a code of the set, when the charset writes it as one code.
class Encoder {
 public:
  explicit Encoder(const SymSetCodePage& cp) : cp_(cp), cd_(port::Iconv::Open(Name(cp.codePage), kUnicode)) {}
  bool ok() const { return cd_.has_value(); }
  std::optional<uint16_t> operator()(uint16_t u) {
    auto out = cd_->Convert(Unit(u));
    if (!out) return std::nullopt;
    return SymSetCodeFromCodePageBytes(cp_, *out);
  }

 private:
  SymSetCodePage cp_;
  std::optional<port::Iconv> cd_;
};

// Every code a text of the set can hold, in ascending order.
std::vector<uint16_t> SourceCodes(const SymSetCodePage& cp) {
  std::vector<uint16_t> codes;
  switch (cp.form) {
    case SymSetCodeForm::kByte:
      for (int b = 0; b < 256; ++b) codes.push_back(static_cast<uint16_t>(b));
      break;
    case SymSetCodeForm::kDoubleByte:
      for (int b = 0; b < 256; ++b)
        if (!SymSetCodePageIsLead(cp.set, static_cast<uint8_t>(b))) codes.push_back(static_cast<uint16_t>(b));
      for (int lead = 0; lead < 256; ++lead)
        if (SymSetCodePageIsLead(cp.set, static_cast<uint8_t>(lead)))
          for (int trail = 0; trail < 256; ++trail) codes.push_back(static_cast<uint16_t>(lead << 8 | trail));
      break;
    case SymSetCodeForm::kJIS0208:
    case SymSetCodeForm::kJIS0212:
      for (int row = 0x21; row <= 0x7E; ++row)
        for (int cell = 0x21; cell <= 0x7E; ++cell) codes.push_back(static_cast<uint16_t>(row << 8 | cell));
      break;
  }
  return codes;
}

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  if (!out) std::cerr << "gen-symset-tables: cannot write " << path << "\n";
  return static_cast<bool>(out);
}

// A translation table file: "Items:%d\n", every pair as "%04X %04X " on one line, "\n".
std::string TableFile(const std::vector<std::pair<uint16_t, uint16_t>>& pairs) {
  std::string text = "Items:" + std::to_string(pairs.size()) + "\n";
  char buf[16];
  for (auto [s, t] : pairs) {
    std::snprintf(buf, sizeof buf, "%04X %04X ", s, t);
    text += buf;
  }
  return text + "\n";
}

bool WriteByteTable(const std::string& incDir, const SymSetByteTableInfo& table) {
  const SymSetCodePage* src = SymSetFindCodePage(table.source);
  const SymSetCodePage* dst = SymSetFindCodePage(table.target);
  Decoder decode(*src);
  Encoder encode(*dst);
  if (!decode.ok() || !encode.ok()) {
    std::cerr << "gen-symset-tables: iconv lacks " << Name(src->codePage) << " or " << Name(dst->codePage) << "\n";
    return false;
  }
  std::ostringstream out;
  out << "// " << Name(src->codePage) << " to " << Name(dst->codePage) << " (sets " << table.source << " to "
      << table.target << "), from the C library's iconv by tools/gen-symset-tables; do not edit.\n"
      << "// A byte whose character the target lacks is 0x" << std::hex << std::uppercase
      << static_cast<int>(table.defaultByte) << ".\n";
  char buf[8];
  for (int b = 0; b < 256; ++b) {
    int value = table.defaultByte;
    if (auto u = decode(static_cast<uint16_t>(b)))
      if (auto t = encode(*u)) value = *t;
    std::snprintf(buf, sizeof buf, "0x%02X,", value);
    out << buf << ((b % 16 == 15) ? "\n" : " ");
  }
  return WriteFile(incDir + "/byte_" + std::to_string(table.source) + "_" + std::to_string(table.target) + ".inc",
                   out.str());
}

// The target's substitute for characters it lacks: '?', else the full-width '?', else a
// blank.
uint16_t Substitute(Encoder& encode) {
  for (uint16_t u : {uint16_t{0x003F}, uint16_t{0xFF1F}})
    if (auto t = encode(u)) return *t;
  return 0x20;
}

// Sets that follow the same code page share one file: name becomes the first file
// written with the same text.
bool WriteTable(const std::string& shareDir, std::string& name, const std::string& text) {
  static std::map<std::string, std::string> written;
  if (auto it = written.find(text); it != written.end()) {
    name = it->second;
    return true;
  }
  written.emplace(text, name);
  return WriteFile(shareDir + "/" + name, text);
}

std::string Hex(uint16_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%04X", v);
  return buf;
}

bool WriteUnicodeTables(const std::string& shareDir, const SymSetCodePage& cp, std::string& keys) {
  Decoder decode(cp);
  Encoder encode(cp);
  if (!decode.ok() || !encode.ok()) {
    std::cerr << "gen-symset-tables: iconv lacks " << Name(cp.codePage) << "\n";
    return false;
  }
  std::vector<std::pair<uint16_t, uint16_t>> toUnicode, fromUnicode;
  for (uint16_t code : SourceCodes(cp))
    if (auto u = decode(code)) toUnicode.emplace_back(code, *u);
  for (uint32_t u = 0; u <= 0xFFFF; ++u) {
    if (u >= 0xD800 && u <= 0xDFFF) continue;
    if (auto t = encode(static_cast<uint16_t>(u))) fromUnicode.emplace_back(static_cast<uint16_t>(u), *t);
  }
  std::string set = std::to_string(cp.set);
  std::string to = "tables/" + set + "to102.tbl", from = "tables/102to" + set + ".tbl";
  if (!WriteTable(shareDir, to, TableFile(toUnicode)) || !WriteTable(shareDir, from, TableFile(fromUnicode)))
    return false;
  const char* desc = "";
  for (const SymSetInfo& s : SymSetBuiltins())
    if (s.number == cp.set) desc = s.description;
  keys += "\n; " + std::string(desc) + " (" + Name(cp.codePage) + ")\n";
  keys += "[Translate " + set + " to 102]\nTablefile=" + to + "\nDefaultChar=0xFFFD\n";
  keys += "[Translate 102 to " + set + "]\nTablefile=" + from + "\nDefaultChar=" + Hex(Substitute(encode)) + "\n";
  return true;
}

// The output directories made, and the table files an earlier run left removed.
bool PrepareDirectories(const std::string& incDir, const std::string& shareDir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const std::string& dir : {incDir, shareDir + "/tables"})
    if (fs::create_directories(dir, ec); ec) {
      std::cerr << "gen-symset-tables: cannot make " << dir << ": " << ec.message() << "\n";
      return false;
    }
  for (const fs::directory_entry& e : fs::directory_iterator(shareDir + "/tables", ec))
    if (e.path().extension() == ".tbl" && !fs::remove(e.path(), ec)) break;
  if (ec) std::cerr << "gen-symset-tables: cannot clear " << shareDir << "/tables: " << ec.message() << "\n";
  return !ec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: gen-symset-tables INCDIR SHAREDIR\n";
    return 2;
  }
  std::string incDir = argv[1], shareDir = argv[2];
  if (!PrepareDirectories(incDir, shareDir)) return 1;
  bool ok = true;
  for (const auto& table : kSymSetByteTableInfos) ok = WriteByteTable(incDir, table) && ok;

  std::string keys =
      "; The symbol-set key file. Generated by tools/gen-symset-tables from the C library's\n"
      "; iconv: translations between each set that follows a published code page and UTF-16\n"
      "; (set 102), through which every other pair of these sets converts. Table files are\n"
      "; found beside this file. User-defined sets go in sections [SymbolSet 200] to\n"
      "; [SymbolSet 253]; [Preferences] SymbolSetOrder lists preferred sets.\n"
      "\n[Preferences]\nSymbolSetOrder=\n";
  for (const auto& cp : kSymSetCodePages) ok = WriteUnicodeTables(shareDir, cp, keys) && ok;
  ok = WriteFile(shareDir + "/VorlKeys.ini", keys) && ok;
  return ok ? 0 : 1;
}
