#include "printagent/merge/testing/mdf_builder.h"

#include <cstdio>
#include <cstring>
#include <fstream>

std::string MdfHexNumber(uint32_t v) {
  char b[9];
  std::snprintf(b, sizeof b, "%08X", v);
  b[0] = static_cast<char>(b[0] | 0x80);
  return std::string(b, 8);
}

namespace {

void Put(std::string& rec, std::size_t at, const std::string& text) { rec.replace(at, text.size(), text); }

std::string Decimal(int v, int width) {
  char b[32];
  std::snprintf(b, sizeof b, "%*d", width, v);
  return b;
}

void PutLe16(std::string& out, std::size_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

void PutLe32(std::string& out, uint32_t v) {
  PutLe16(out, v & 0xFFFF);
  PutLe16(out, v >> 16);
}

// A counted text: 4 decimal characters n, the n bytes and a NUL.
std::string Counted4(const std::string& text) { return Decimal(static_cast<int>(text.size()), 4) + text + '\0'; }

// "IfD ", its version and a value; the description (kind 20 when there are properties,
// six offsets: layout, page list, -, -, properties, -); the layout with the form's
// description at 28 and name at 89; the page list; the properties.
std::string DescriptionBlock(const MdfSpec& s, uint32_t at) {
  std::string b = "IfD 300 ";
  PutLe16(b, 0);
  const uint32_t layout = at + 10 + 28;
  const uint32_t pages = layout + 116;
  const uint32_t properties = pages + 4 + 108 * static_cast<uint32_t>(s.pages.size());
  PutLe16(b, s.properties.empty() ? 0 : 20);
  PutLe16(b, 0);
  for (uint32_t o : {layout, pages, 0u, 0u, s.properties.empty() ? 0u : properties, 0u}) PutLe32(b, o);
  PutLe16(b, 0);
  PutLe16(b, 0);
  std::string text(112, '\0');
  Put(text, 28, s.formDescription.substr(0, 59));
  Put(text, 89, s.formName.substr(0, 19));
  b += text;
  PutLe16(b, 108);
  PutLe16(b, s.pages.size());
  for (const MdfPageSpec& p : s.pages) {
    std::string rec(108, '\0');
    Put(rec, 0, p.name.substr(0, 21));
    b += rec;
  }
  if (!s.properties.empty()) {
    PutLe16(b, s.properties.size());
    for (const auto& [name, value] : s.properties) {
      PutLe16(b, name.size() + 1);
      PutLe16(b, value.size() + 1);
    }
    for (const auto& [name, value] : s.properties) b += name + '\0' + value + '\0';
  }
  return b;
}

}  // namespace

std::string BuildMdf(const MdfSpec& s) {
  std::string header(248, '\0');
  std::string body;  // everything after the header; offsets are 248 + position
  auto here = [&] { return static_cast<uint32_t>(248 + body.size()); };
  // A blob: its offset into the header field, then a form number n and n bytes.
  auto blob = [&](std::size_t field, const std::string& bytes) {
    if (bytes.empty()) return;
    Put(header, field, MdfHexNumber(here()));
    body += MdfHexNumber(static_cast<uint32_t>(bytes.size())) + bytes;
  };
  Put(header, 0, s.magic);
  header[23] = static_cast<char>(s.scramble);
  Put(header, 24, Decimal(static_cast<int>(s.pages.size()), 4));
  Put(header, 112, Decimal(s.repeatPage, 4));
  Put(header, 156, Decimal(s.deviceType, 4));
  Put(header, 204, Decimal(s.macronum, 8));
  Put(header, 226, Decimal(s.xdpi, 6));
  Put(header, 232, Decimal(s.ydpi, 8));
  header[129] = '^';
  if (s.deviceFlags != 0) Put(header, 160, Decimal(static_cast<int>(s.deviceFlags), 8));
  if (s.ncopies != 0) Put(header, 144, Decimal(s.ncopies, 4));
  blob(28, s.prologue);
  blob(36, s.macroBegin);
  blob(44, s.macroEnd);
  blob(52, s.pageStart);
  blob(60, s.pageEnd);
  blob(96, s.cursor);
  blob(104, s.printCommand);
  blob(120, s.beginPage);
  Put(header, 68, MdfHexNumber(here()));
  for (const MdfPageSpec& p : s.pages) body += MdfHexNumber(static_cast<uint32_t>(p.content.size())) + p.content;
  Put(header, 84, MdfHexNumber(here()));
  Put(header, 92, Decimal(static_cast<int>(s.fonts.size()), 4));
  for (const MdfFontSpec& f : s.fonts) {
    std::string rec(40, ' ');
    Put(rec, 9, f.numbers);
    body += rec + MdfHexNumber(static_cast<uint32_t>(f.download.size())) + f.download +
            MdfHexNumber(static_cast<uint32_t>(f.descriptor.size())) + f.descriptor;
    for (int w : f.widths) body += Decimal(w, 4);
  }
  bool barcodes = false;
  for (const MdfFontSpec& f : s.fonts) barcodes = barcodes || !f.barcode.empty();
  if (barcodes) {
    // A text font's record is fourteen "0   " words, the loader's mark for none.
    Put(header, 148, MdfHexNumber(here()));
    for (const MdfFontSpec& f : s.fonts) {
      std::string rec = f.barcode;
      if (rec.empty())
        for (int i = 0; i < 14; ++i) rec += "0   ";
      rec.resize(56, ' ');
      body += rec;
    }
  }
  Put(header, 76, MdfHexNumber(here()));
  for (const MdfPageSpec& p : s.pages) {
    body += MdfHexNumber(static_cast<uint32_t>(p.fields.size()));
    for (const MdfFieldSpec& f : p.fields) {
      std::string rec(60, '\0');
      Put(rec, 0, f.name);
      std::string nums = f.numbers;
      nums.resize(40, ' ');
      Put(rec, 20, nums);
      body += rec;
    }
  }
  if (s.description) {
    Put(header, 186, MdfHexNumber(here()));
    body += DescriptionBlock(s, here());
  }
  if (!s.library) return header + body;

  std::string rec(632, '\0');
  Put(rec, 192, s.icfName);
  // The record's blobs sit before it, so their offsets go into the record, not the header.
  auto recordBlob = [&](std::size_t field, const std::string& bytes) {
    if (bytes.empty()) return;
    Put(rec, field, MdfHexNumber(here()));
    body += MdfHexNumber(static_cast<uint32_t>(bytes.size())) + bytes;
  };
  recordBlob(16, s.epilogue);
  bool names = false;
  for (const MdfFontSpec& f : s.fonts) names = names || !f.name.empty();
  if (names) {
    // One 80-byte record per font: the name in the first 22 bytes, the numbers after it.
    Put(rec, 80, MdfHexNumber(here()));
    for (const MdfFontSpec& f : s.fonts) {
      std::string text = f.name.substr(0, 21);
      text.resize(22, '\0');
      text += f.nameNumbers;
      text.resize(80, ' ');
      body += text;
    }
  }
  bool layouts = false;
  for (const MdfPageSpec& p : s.pages) layouts = layouts || !p.layout.empty() || !p.name.empty();
  if (layouts) {
    Put(rec, 88, MdfHexNumber(here()));
    for (const MdfPageSpec& p : s.pages) {
      std::string text = (p.layout.empty() ? "75 75 2400 3075 2400 3075" : p.layout) + " " + p.name;
      text.resize(60, '\0');
      body += text;
    }
  }
  if (!s.docVars.empty()) {
    // Two little-endian 16-bit numbers (unused, count), a (name length, data size) pair per
    // item, then each NUL-terminated name followed by its data.
    Put(rec, 72, MdfHexNumber(here()));
    auto u16 = [&](std::size_t v) {
      body += static_cast<char>(v & 0xFF);
      body += static_cast<char>((v >> 8) & 0xFF);
    };
    u16(0);
    u16(s.docVars.size());
    for (const auto& [name, data] : s.docVars) {
      u16(name.size() + 1);
      u16(data.size());
    }
    for (const auto& [name, data] : s.docVars) body += name + '\0' + data;
  }
  if (s.detailLayout != 0) {
    // Per page its entry count, then per field the numbers text and the counted strings.
    Put(rec, s.detailLayout == 2 ? 364 : 32, MdfHexNumber(here()));
    for (const MdfPageSpec& p : s.pages) {
      body += MdfHexNumber(static_cast<uint32_t>(p.fields.size()));
      for (const MdfFieldSpec& f : p.fields) {
        std::string strings;
        for (const std::string& text : f.strings) strings += Counted4(text);
        body += Counted4(f.detail) + MdfHexNumber(static_cast<uint32_t>(strings.size())) + strings;
      }
    }
  }
  Put(header, 240, MdfHexNumber(here()));
  body += rec;
  return header + body;
}

bool WriteMdfFile(const std::string& path, const MdfSpec& spec) {
  std::ofstream out(path, std::ios::binary);
  out << BuildMdf(spec);
  return static_cast<bool>(out);
}
