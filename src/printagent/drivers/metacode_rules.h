// Xerox Metacode rules. Metacode has no rule command: a rule is printed as characters
// of rule fonts, each character a rectangle whose two sides are encoded in its 16-bit
// code, each character sent in a record of its own.
#pragma once

#include <cstdint>

namespace drivers {

// The Metacode branch of DrawRule, with its arguments. 0.
int DrawMetacodeRule(int x, int y1, int y2, int width, int angle, int pivotX, int pivotY, int colour);
void MetacodeHorizontalRule(int x1, int y, int x2, int width, int colour);
void MetacodeVerticalRule(int x, int y1, int y2, int width, int colour);
// Pieces of at most 1024 (side a, in whole cells of 8 dots) by 512 dots (side b).
void MetacodeRuleBlock(int a, int b, int sideA, int sideB, int font, int colour);
// Pieces one cell (8 dots) by at most 512 dots along side b.
void MetacodeThinRule(int a, int b, int sideB, int font, int colour);
// Low 9 bits: 512 - side b; high 7 bits: 128 - side a / 8; each modulo its field.
uint16_t MetacodeRuleCode(int sideA, int sideB);
// The coordinates and kind byte of the next record.
void SetMetacodePosition(int a, int b, int kind);
// One record with its payload and the 8 bytes after it. 0.
int WriteMetacodeRecord(const uint8_t* payload, int length, int colour);

}  // namespace drivers
