// libFuzzer target for the label barcode data conversions and refusal rules: the first
// byte picks the conversion and the ExtendedBarCode setting, the rest is the field
// value. Whatever the value, the converted data never holds a byte that ends its
// printer command, and the escapes decode back where the language defines them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "printagent/drivers/resident_barcodes.h"
#include "printagent/merge/jobstate.h"

namespace {

bool HasControl(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20) return true;
  return false;
}

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const uint8_t pick = data[0];
  const std::string_view value(reinterpret_cast<const char*>(data + 1), size - 1);
  Job().active.ExtendedBarcode = (pick & 0x80) ? 1 : 0;
  const int subset = 13 + (pick >> 4 & 3) % 3;
  switch (pick & 7) {
    case 0: {  // ZPL: no "^", "~" or control byte after ^FH escaping
      const std::string out = drivers::ZPLBarcodeEscape(drivers::ZPLCode128Data(value, subset), '_');
      Check(out.find_first_of("^~") == std::string::npos && !HasControl(out));
      break;
    }
    case 1: {  // DPL escapes add no CR, LF or STX to a value the writer accepts
      if (drivers::ForbiddenByte(value, std::string_view("\r\n\x02", 3), false) >= 0) break;
      const std::string out = drivers::DPLCode128Escapes(value, subset);
      Check(out.find_first_of(std::string_view("\r\n\x02", 3)) == std::string::npos);
      break;
    }
    case 2: {  // IPL: every ";" follows the 0x1A escape byte
      const std::string out = drivers::IPLCode128Data(value);
      for (std::size_t i = 0; i < out.size(); ++i)
        if (out[i] == ';') Check(i > 0 && out[i - 1] == '\x1a');
      break;
    }
    case 3: {  // TEC Code 128: no control byte appears that the value did not hold
      const std::string out = drivers::TECCode128Data(value, subset);
      if (!HasControl(value)) Check(!HasControl(out));
      break;
    }
    case 4: {  // TEC escapes: no control byte, and they decode back to the value
      const std::string out = drivers::TECEscapeData(value);
      Check(!HasControl(out));
      std::string back;
      for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] != '>') {
          back += out[i];
          continue;
        }
        Check(i + 1 < out.size());
        const char next = out[++i];
        back += next == '0' ? '>' : static_cast<char>(next - 64);
      }
      Check(back == value);
      break;
    }
    default: {  // MPCL and PRESCRIBE refusals: an accepted value holds no terminator
      if (drivers::ForbiddenByte(value, "\"|", false) < 0)
        Check(value.find_first_of("\"|") == std::string_view::npos);
      if (drivers::ForbiddenByte(value, {}, true) < 0) Check(!HasControl(value));
      break;
    }
  }
  return 0;
}
