// Test support: 16-bit Windows metafiles built record by record from the published
// format (a header of 9 words, records of a 32-bit word count, a function number and
// 16-bit parameters), to feed the converter pictures of known content.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace port::gdi::testing {

class WmfBuilder {
 public:
  // A record of 16-bit parameter words.
  WmfBuilder& Rec(uint16_t function, std::vector<uint16_t> params) {
    std::vector<uint16_t> r;
    const uint32_t words = static_cast<uint32_t>(3 + params.size());
    r.push_back(static_cast<uint16_t>(words & 0xFFFF));
    r.push_back(static_cast<uint16_t>(words >> 16));
    r.push_back(function);
    r.insert(r.end(), params.begin(), params.end());
    records_.push_back(std::move(r));
    return *this;
  }
  static uint16_t W(int v) { return static_cast<uint16_t>(static_cast<int16_t>(v)); }
  static std::vector<uint16_t> Colour(uint8_t r, uint8_t g, uint8_t b) {
    return {static_cast<uint16_t>(r | g << 8), b};
  }
  // Bytes packed into words, low byte first, padded with a zero byte to even.
  static std::vector<uint16_t> Bytes(const std::string& s) {
    std::vector<uint16_t> w;
    for (std::size_t i = 0; i < s.size(); i += 2)
      w.push_back(static_cast<uint16_t>(static_cast<unsigned char>(s[i]) |
                                        (i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) << 8 : 0)));
    return w;
  }
  static std::vector<uint16_t> Join(std::initializer_list<std::vector<uint16_t>> parts) {
    std::vector<uint16_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  }

  // The file: optional placeable header, the header (objects as given), the records and
  // the end record.
  std::vector<uint8_t> Finish(uint16_t objects, bool placeable = false, bool withEof = true) {
    if (withEof) Rec(0x0000, {});
    std::vector<uint16_t> body;
    uint32_t maxRecord = 0;
    for (const auto& r : records_) {
      body.insert(body.end(), r.begin(), r.end());
      maxRecord = std::max<uint32_t>(maxRecord, static_cast<uint32_t>(r.size()));
    }
    const uint32_t size = static_cast<uint32_t>(9 + body.size());
    std::vector<uint16_t> words;
    if (placeable) {
      const uint16_t p[10] = {0xCDD7, 0x9AC6, 0, 0, 0, 2550, 3300, 300, 0, 0};
      uint16_t sum = 0;
      for (uint16_t v : p) sum ^= v;
      words.insert(words.end(), std::begin(p), std::end(p));
      words.push_back(sum);
    }
    const uint16_t h[9] = {1, 9, 0x0300, static_cast<uint16_t>(size & 0xFFFF), static_cast<uint16_t>(size >> 16),
                           objects, static_cast<uint16_t>(maxRecord & 0xFFFF), static_cast<uint16_t>(maxRecord >> 16), 0};
    words.insert(words.end(), std::begin(h), std::end(h));
    words.insert(words.end(), body.begin(), body.end());
    std::vector<uint8_t> bytes;
    for (uint16_t w : words) bytes.push_back(static_cast<uint8_t>(w)), bytes.push_back(static_cast<uint8_t>(w >> 8));
    return bytes;
  }

 private:
  std::vector<std::vector<uint16_t>> records_;
};

}  // namespace port::gdi::testing
