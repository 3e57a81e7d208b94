/*
 * Drawing calls become word vectors queued in records_, and nothing is serialised until Bytes()
 * lays out the header and records in little-endian order. Create calls also reserve a slot in
 * slots_, whose index Select and Delete then write as the object number. WindowsOverlay puts text
 * header lines in front of finished metafile bytes.
 */
#include "printagent/drivers/testing/wmf_builder.h"

#include <algorithm>

namespace {

void PutWord(std::string& out, uint16_t w) {
  out += static_cast<char>(w & 0xFF);
  out += static_cast<char>(w >> 8);
}

void PutDword(std::string& out, uint32_t v) {
  PutWord(out, static_cast<uint16_t>(v & 0xFFFF));
  PutWord(out, static_cast<uint16_t>(v >> 16));
}

uint16_t W(int v) { return static_cast<uint16_t>(static_cast<int16_t>(v)); }

}  // namespace

int WmfBuilder::Allocate() {
  for (std::size_t i = 0; i < slots_.size(); ++i)
    if (!slots_[i]) {
      slots_[i] = true;
      return static_cast<int>(i);
    }
  // The vector never shrinks, so its size is the most objects alive at once, which Bytes() writes
  // as the object count.
  slots_.push_back(true);
  return static_cast<int>(slots_.size() - 1);
}

int WmfBuilder::CreateBrush(uint32_t c) {
  // The colour goes low word first: 0x00FF8040 gives 0x8040, then 0x00FF.
  Raw(0x02FC, {0, W(c & 0xFFFF), W(c >> 16), 0});  // solid style, colour, no hatch
  return Allocate();
}

int WmfBuilder::CreatePen(int width, uint32_t c) {
  Raw(0x02FA, {0, W(width), 0, W(c & 0xFFFF), W(c >> 16)});
  return Allocate();
}

void WmfBuilder::Select(int object) { Raw(0x012D, {W(object)}); }

// The object must be an index a Create call returned, as the slot access is unchecked.
void WmfBuilder::Delete(int object) {
  Raw(0x01F0, {W(object)});
  slots_[static_cast<std::size_t>(object)] = false;
}

void WmfBuilder::Rectangle(int left, int top, int right, int bottom) {
  Raw(0x041B, {W(bottom), W(right), W(top), W(left)});
}

void WmfBuilder::MoveTo(int x, int y) { Raw(0x0214, {W(y), W(x)}); }
void WmfBuilder::LineTo(int x, int y) { Raw(0x0213, {W(y), W(x)}); }

void WmfBuilder::TextOut(int x, int y, const std::string& text) {
  // The count is in bytes, while the characters are packed two to a word, first in the low byte.
  // "abc" gives 3, 0x6261, 0x0063, the odd end padded with zero.
  std::vector<uint16_t> p = {W(static_cast<int>(text.size()))};
  for (std::size_t i = 0; i < text.size(); i += 2)
    p.push_back(static_cast<uint16_t>(static_cast<uint8_t>(text[i]) |
                                      (i + 1 < text.size() ? static_cast<uint8_t>(text[i + 1]) << 8 : 0)));
  p.push_back(W(y));
  p.push_back(W(x));
  Raw(0x0521, p);
}

void WmfBuilder::Raw(uint16_t function, const std::vector<uint16_t>& params) {
  std::vector<uint16_t> r = {function};
  r.insert(r.end(), params.begin(), params.end());
  records_.push_back(std::move(r));
}

std::string WmfBuilder::Bytes() const {
  uint32_t words = 9, largest = 3;
  for (const auto& r : records_) {
    // The two extra words are the record's own 32-bit size field: a Rectangle holds 5 words here
    // and counts as 7.
    const uint32_t size = static_cast<uint32_t>(r.size()) + 2;
    words += size;
    largest = std::max(largest, size);
  }
  words += 3;  // META_EOF
  std::string out;
  PutWord(out, 1);
  PutWord(out, 9);
  PutWord(out, 0x0300);
  PutDword(out, words);
  PutWord(out, static_cast<uint16_t>(slots_.size()));
  PutDword(out, largest);
  PutWord(out, 0);
  for (const auto& r : records_) {
    PutDword(out, static_cast<uint32_t>(r.size()) + 2);
    for (uint16_t w : r) PutWord(out, w);
  }
  PutDword(out, 3);
  PutWord(out, 0);
  return out;
}

std::string WindowsOverlay(const std::vector<std::string>& headerLines, const std::string& wmf) {
  std::string out;
  // Appending '\0' as a char keeps the NUL in the string.
  for (const std::string& line : headerLines) out += line + '\0';
  out += std::string("End") + '\0';
  return out + wmf;
}
