// Metacode rule records. A rule piece is one character of a rule font, sent in the
// record framing of the Metacode text output (multi-byte numbers low byte first):
//
//   OFFSET SIZE  CONTENT
//   0      7     "![META]"
//   7      1     06
//   8      2     first coordinate (b + 21)
//   10     1     04
//   11     2     second coordinate (a + 100)
//   13     1     02
//   14     1     00
//   15     1     kind byte (0: rule)
//   16     0/1   colour devices (device flags' low byte 128 or more): 0C for colour 1,
//                else 0D
//   then   4     08, rule code (low byte, high byte), rule font
//   then   8     01 "![META]"
//
// Rule fonts: 40 for block rules; thin rules (below 10 dots) 22 below 4 dots, 23 below
// 7, else 24. Pages are addressed in the printer's orientation: on a portrait form page
// side a runs up the page from its printable bottom.
#include "printagent/drivers/metacode_rules.h"

#include <algorithm>
#include <string>

#include "printagent/drivers/output_writer.h"
#include "printagent/drivers/rules.h"
#include "printagent/merge/jobstate.h"

namespace drivers {

namespace {

constexpr int kBlockFont = 40;
constexpr int kCell = 8;
constexpr int kMaxSideA = 1024;
constexpr int kMaxSideB = 512;

struct MetacodePosition {
  int first = 0, second = 0, kind = 0;
};
MetacodePosition& NextRecord() {
  static MetacodePosition p;
  return p;
}

bool MetacodeLandscape() {
  const FormPage* p = CurrentFormPage();
  return p != nullptr && p->orientation == 1;
}
int PrintableHeight() {
  const FormPage* p = CurrentFormPage();
  return p != nullptr ? p->printHeight : 0;
}

int ThinFont(int thickness) {
  if (thickness > 9) return kBlockFont;
  return thickness < 4 ? 22 : thickness < 7 ? 23 : 24;
}

void RulePiece(int a, int b, int sideA, int sideB, int font, int colour) {
  const uint16_t code = MetacodeRuleCode(sideA, sideB);
  const uint8_t payload[4] = {0x08, static_cast<uint8_t>(code & 0xFF), static_cast<uint8_t>(code >> 8),
                              static_cast<uint8_t>(font)};
  SetMetacodePosition(a, b, 0);
  WriteMetacodeRecord(payload, 4, colour);
}

void AppendLE(std::string& out, int v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

}  // namespace

uint16_t MetacodeRuleCode(int sideA, int sideB) {
  const unsigned low = static_cast<unsigned>(kMaxSideB - sideB) & 0x1FF;
  const unsigned high = static_cast<unsigned>(128 - sideA / kCell) & 0x7F;
  return static_cast<uint16_t>((high << 9) | low);
}

void SetMetacodePosition(int a, int b, int kind) { NextRecord() = {b + 21, a + 100, kind}; }

int WriteMetacodeRecord(const uint8_t* payload, int length, int colour) {
  const MetacodePosition& p = NextRecord();
  std::string rec = "![META]\x06";
  AppendLE(rec, p.first);
  rec += '\x04';
  AppendLE(rec, p.second);
  rec += std::string("\x02\x00", 2);
  rec += static_cast<char>(p.kind);
  if ((Job().deviceFlags & 0xFF) >= 128) rec += colour == 1 ? '\x0C' : '\x0D';
  rec.append(reinterpret_cast<const char*>(payload), static_cast<std::size_t>(std::max(0, length)));
  rec += "\x01![META]";
  WriteOutputText(rec);
  return 0;
}

void MetacodeRuleBlock(int a, int b, int sideA, int sideB, int font, int colour) {
  const int r = sideA % kCell;
  for (int left = sideB; left > 0; left -= kMaxSideB, b += kMaxSideB) {
    const int strip = std::min(left, kMaxSideB);
    int at = a, m = sideA;
    for (; m > kMaxSideA; m -= kMaxSideA, at += kMaxSideA) RulePiece(at, b, kMaxSideA, strip, font, colour);
    if (m - r > 0) RulePiece(at, b, m - r, strip, font, colour);
    if (r != 0) RulePiece(at + m - kCell, b, kCell, strip, font, colour);
  }
}

void MetacodeThinRule(int a, int b, int sideB, int font, int colour) {
  for (; sideB > kMaxSideB; sideB -= kMaxSideB, b += kMaxSideB) RulePiece(a, b, kCell, kMaxSideB, font, colour);
  if (sideB > 0) RulePiece(a, b, kCell, sideB, font, colour);
}

void MetacodeVerticalRule(int x, int y1, int y2, int width, int colour) {
  const int t = std::max(width, 1);
  const int xs = x - (t - 1) / 2;
  const int length = y2 - y1;
  if (!MetacodeLandscape()) {
    MetacodeRuleBlock(PrintableHeight() - y2, xs, length, t, kBlockFont, colour);
  } else if (t > 9) {
    MetacodeRuleBlock(xs, y1, t, length, kBlockFont, colour);
  } else {
    MetacodeThinRule(xs, y1, length, ThinFont(t), colour);
  }
}

void MetacodeHorizontalRule(int x1, int y, int x2, int width, int colour) {
  const int t = std::max(width, 2);
  const int length = x2 - x1;
  if (MetacodeLandscape()) {
    MetacodeRuleBlock(x1, y - (t - 1) / 2, length, t, kBlockFont, colour);
    return;
  }
  const int a = PrintableHeight() - (t + 1) / 2 - y;
  if (t > 9) MetacodeRuleBlock(a, x1, t, length, kBlockFont, colour);
  else MetacodeThinRule(a, x1, length, ThinFont(t), colour);
}

int DrawMetacodeRule(int x, int y1, int y2, int width, int angle, int pivotX, int pivotY, int colour) {
  if (width < 1) return 0;
  if (angle == 0) {
    MetacodeVerticalRule(x + width / 2, y1, y2, width, colour);
    return 0;
  }
  int rx1 = x, ry1 = y1, rx2 = x + width, ry2 = y2;
  RotateRect(angle, pivotX, pivotY, rx1, ry1, rx2, ry2);
  if (angle == 180) MetacodeVerticalRule(rx1 + width / 2, ry1, ry2, width, colour);
  else MetacodeHorizontalRule(rx1, ry1 + width / 2, rx2, width, colour);
  return 0;
}

}  // namespace drivers
