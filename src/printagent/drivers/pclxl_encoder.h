// The PCL XL (PCL 6) encoder: the binary little-endian stream protocol.
//
// A PCL XL stream is a sequence of attribute lists and operators:
//
//   value      := tag data            (data little-endian, least significant byte first)
//   array      := tag  0xC1 count16  elements
//   attribute  := value 0xF8 id8       (the value comes first, then the attribute id)
//   operator   := one byte, after its attributes
//
//   TAG   TYPE                    DATA BYTES         ENCODER
//   C0    ubyte                   1                  PutUByte
//   C1    uint16                  2                  PutUInt16
//   C2    uint32                  4                  PutUInt32
//   C3    sint16                  2                  PutSInt16
//   C8    ubyte array             count x 1          PutUByteArray
//   C9    uint16 array            count x 2          PutUInt16ArrayFromBigEndian
//   CB    sint16 array            count x 2          PutSInt16Array
//   D1    uint16 pair (x, y)      2 + 2              PutUInt16XY
//   D3    sint16 pair (x, y)      2 + 2              PutSInt16XY
//   F8    attribute id            1                  PutAttr
//
// The writers compose each command in a byte buffer with these functions and hand it to
// WriteOutput in one call. Each function appends to the caller's buffer, which grows as
// needed, so no command can run past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace drivers {

// Operators.
inline constexpr uint8_t kXLBeginPage = 0x43, kXLEndPage = 0x44, kXLBeginStream = 0x5B, kXLReadStream = 0x5C,
                         kXLExecStream = 0x5E, kXLPopGS = 0x60, kXLPushGS = 0x61, kXLSetCharAngle = 0x64,
                         kXLSetColorSpace = 0x6A, kXLSetCursor = 0x6B, kXLSetFillMode = 0x6E,
                         kXLSetLineDash = 0x70, kXLSetPageOrigin = 0x75, kXLSetPageRotation = 0x76,
                         kXLSetPenSource = 0x79, kXLSetPenWidth = 0x7A, kXLSetClipMode = 0x7F,
                         kXLNewPath = 0x85, kXLPaintPath = 0x86, kXLLinePath = 0x9B, kXLText = 0xA8,
                         kXLBeginImage = 0xB0, kXLReadImage = 0xB1, kXLEndImage = 0xB2, kXLEmbeddedData = 0xFA;
// Attributes.
inline constexpr uint8_t kXAPaletteDepth = 0x02, kXAColorSpace = 0x03, kXAPaletteData = 0x06,
                         kXAGrayLevel = 0x09, kXAMediaSource = 0x26, kXAOrientation = 0x28, kXAPageAngle = 0x29,
                         kXAPageOrigin = 0x2A,
                         kXAPageCopies = 0x31, kXASimplexPageMode = 0x34, kXADuplexPageMode = 0x35,
                         kXAEndPoint = 0x45, kXAFillMode = 0x46, kXAPenWidth = 0x4B, kXAPoint = 0x4C,
                         kXASolidLine = 0x4E, kXAClipMode = 0x54, kXAColorDepth = 0x62, kXABlockHeight = 0x63,
                         kXAColorMapping = 0x64, kXACompressMode = 0x65, kXADestinationSize = 0x67,
                         kXASourceHeight = 0x6B, kXASourceWidth = 0x6C, kXAStartLine = 0x6D,
                         kXAStreamName = 0x8B, kXAStreamDataLength = 0x8C, kXACharAngle = 0xA1,
                         kXATextData = 0xAB, kXAXSpacingData = 0xAF, kXAYSpacingData = 0xB0;

void PutByte(std::string& p, uint8_t b);
void PutRaw16(std::string& p, uint16_t v);
void PutRaw32(std::string& p, uint32_t v);
void PutUByte(std::string& p, uint8_t v);
void PutUInt16(std::string& p, uint16_t v);
void PutSInt16(std::string& p, int16_t v);
void PutUInt32(std::string& p, uint32_t v);
// Coordinates are kept to 16 bits: -100 as a uint16 pair is 9C FF.
void PutUInt16XY(std::string& p, int32_t x, int32_t y);
void PutSInt16XY(std::string& p, int32_t x, int32_t y);
void PutAttr(std::string& p, uint8_t id);
// n is at most 65535 bytes: a longer array cannot be expressed and is refused (false).
bool PutUByteArray(std::string& p, const uint8_t* bytes, std::size_t n);
// Nothing after the count when n < 1.
bool PutSInt16Array(std::string& p, const int16_t* values, std::size_t n);
// Pairs of input bytes, first byte high, as 16-bit values; a trailing odd byte is dropped.
bool PutUInt16ArrayFromBigEndian(std::string& p, const uint8_t* bytes, std::size_t n);

// The PCL XL measure in units per inch (600 when unset): a decimal text; values below 1
// (and texts that are not numbers) give 600. Returns the parsed value.
int SetPCLXLUnits(const char* text);
int GetPCLXLUnits();

}  // namespace drivers
