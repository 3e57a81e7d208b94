#include "printagent/drivers/windows_page_marks.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace winprint {

namespace {

constexpr char kTag[4] = {'Q', 'V', 'E', 'M'};

void PutLE(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint32_t GetLE(std::string_view in, std::size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint32_t{static_cast<uint8_t>(in[at + i])} << (8 * i);
  return v;
}

std::string Head(int32_t kind) {
  std::string out(kTag, sizeof kTag);
  PutLE(out, static_cast<uint32_t>(kind), 4);
  return out;
}

}  // namespace

std::string EncodeDocumentMark(const DeviceCapsMark& caps) {
  std::string out = Head(kMarkDocument);
  for (int32_t v : caps) PutLE(out, static_cast<uint32_t>(v), 4);
  return out;
}

std::string EncodePageBeginMark(const PageBeginMark& p) {
  std::string out = Head(kMarkPageBegin);
  for (int16_t v : {p.orientation, p.duplex, p.paper, p.tray, int16_t{0}, int16_t{0}})
    PutLE(out, static_cast<uint16_t>(v), 2);
  for (int32_t v : {p.left, p.top, p.width, p.height}) PutLE(out, static_cast<uint32_t>(v), 4);
  return out;
}

std::string EncodePageEndMark() { return Head(kMarkPageEnd); }

int32_t PageMarkKind(std::string_view data) {
  if (data.size() < 8 || std::memcmp(data.data(), kTag, 4) != 0) return 0;
  const auto kind = static_cast<int32_t>(GetLE(data, 4, 4));
  const std::size_t want = kind == kMarkDocument    ? kDocumentMarkSize
                           : kind == kMarkPageBegin ? kPageBeginMarkSize
                           : kind == kMarkPageEnd   ? kPageEndMarkSize
                                                    : 0;
  return want != 0 && data.size() == want ? kind : 0;
}

bool DecodePageBeginMark(std::string_view data, PageBeginMark& p) {
  if (PageMarkKind(data) != kMarkPageBegin) return false;
  p.orientation = static_cast<int16_t>(GetLE(data, 8, 2));
  p.duplex = static_cast<int16_t>(GetLE(data, 10, 2));
  p.paper = static_cast<int16_t>(GetLE(data, 12, 2));
  p.tray = static_cast<int16_t>(GetLE(data, 14, 2));
  p.left = static_cast<int32_t>(GetLE(data, 20, 4));
  p.top = static_cast<int32_t>(GetLE(data, 24, 4));
  p.width = static_cast<int32_t>(GetLE(data, 28, 4));
  p.height = static_cast<int32_t>(GetLE(data, 32, 4));
  return true;
}

int32_t DotsToTenthMm(int32_t dots, int dpi) {
  if (dpi < 1) return 0;
  // dots / dpi inches, 254 tenths of a millimetre an inch.
  return static_cast<int32_t>(std::lround(static_cast<double>(dots) * 1000.0 / dpi * 0.254));
}

int16_t DuplexMarkFor(std::string_view setting) {
  const int n = std::atoi(std::string(setting).c_str());
  return n == 1 ? 2 : n == 2 ? 3 : 1;
}

}  // namespace winprint
