/*
 * Checks one MPCL stream in a single forward pass and collects its packets, records and bar code
 * fields. Read moves between two states, outside and inside a packet, and splits each record into
 * parameters before judging it. A bar code field stays pending until its fixed data arrives, and
 * the first fault ends the pass.
 */
#include "printagent/drivers/tests/mpcl_stream_check.h"

#include <cstdlib>

namespace mpclcheck {

namespace {

bool Blank(char c) { return c == ' ' || c == '\r' || c == '\n'; }

bool IsNumber(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if ((c < '0' || c > '9') && c != '-') return false;
  return true;
}

}  // namespace

Stream Read(std::string_view s) {
  Stream st;
  std::size_t i = 0;
  bool inPacket = false;
  Barcode* open = nullptr;  // a bar code record waiting for its data
  bool format = false;      // the packet is a format (its first record F): B records are fields
  bool first = false;
  // Gives back what was read before the fault along with the message. For a fault found in a
  // complete record, the position is already past its "|".
  auto fail = [&](const std::string& why) {
    st.error = why + " at byte " + std::to_string(i);
    return st;
  };
  while (i < s.size()) {
    const char c = s[i];
    if (Blank(c)) {
      ++i;
      continue;
    }
    if (!inPacket) {
      if (c != '{') return fail("a byte outside a packet");
      inPacket = true;
      first = true;
      ++st.packets;
      ++i;
      continue;
    }
    if (c == '}') {
      if (open != nullptr) return fail("a bar code field without its data");
      inPacket = false;
      ++i;
      continue;
    }
    // One record up to its "|", strings taken whole.
    Record r;
    std::string param;
    bool quoted = false;
    while (true) {
      if (i >= s.size()) return fail("a record not ended by \"|\"");
      const char b = s[i];
      if (static_cast<unsigned char>(b) < 0x20 && !Blank(b)) return fail("a control byte inside a record");
      if (b == '"') {
        if (quoted) {
          quoted = false;
          ++i;
          // A stream that ends right after the quote passes here and is caught at the top of the
          // loop as an unended record.
          if (i < s.size() && s[i] != ',' && s[i] != '|' && s[i] != ' ') return fail("text after a string");
          continue;
        }
        if (!param.empty()) return fail("a quote inside a parameter");
        quoted = true;
        ++i;
        continue;
      }
      if (quoted) {
        if (b == '\r' || b == '\n') return fail("a line end inside a string");
        param += b;
        ++i;
        continue;
      }
      if (b == '{' || b == '}') return fail("a packet byte inside a record");
      if (b == ',' || b == '|') {
        while (!param.empty() && param.back() == ' ') param.pop_back();
        // Empty parameters are kept, so the later ones hold their positions.
        r.params.push_back(param);
        param.clear();
        ++i;
        if (b == '|') break;
        continue;
      }
      if (b == ' ' && param.empty()) {
        ++i;
        continue;
      }
      param += b;
      ++i;
    }
    if (r.params.empty() || r.params[0].empty()) return fail("a record without its letter");
    const std::string& letter = r.params[0];
    // Decided once per packet, so a B record that opens a packet is a batch and is never paired
    // with data.
    if (first) format = letter == "F";
    first = false;
    if (letter == "B" && format) {
      if (open != nullptr) return fail("a bar code field without its data");
      if (r.params.size() < 4 || !IsNumber(r.params[1]) || !IsNumber(r.params[2]) ||
          (r.params[3] != "V" && r.params[3] != "F"))
        return fail("a bar code field without its number, length and kind");
      Barcode b;
      b.field = std::atoi(r.params[1].c_str());
      b.length = std::atoi(r.params[2].c_str());
      b.kind = r.params[3][0];
      b.params = r.params;
      st.barcodes.push_back(std::move(b));
      // The pointer into the vector stays valid because no other bar code is added until it is
      // cleared.
      open = &st.barcodes.back();
    } else if (letter == "R" && r.params.size() >= 3 && r.params[1] == "1") {
      if (open == nullptr) return fail("fixed data without a field");
      open->data = r.params[2];
      // After B,1,12,V the data "12345" passes, as 5 is not over 12; after B,1,12,F it fails, as 5
      // is not 12.
      const auto n = static_cast<int>(open->data.size());
      if (open->kind == 'V' ? n > open->length : n != open->length)
        return fail("bar code data of " + std::to_string(n) + " characters in a field of " +
                    std::to_string(open->length));
      open = nullptr;
    } else if (letter != "R" && open != nullptr) {
      // Other R records may stand between a field and its data; a record of another letter may
      // not.
      return fail("a bar code field without its data");
    }
    st.records.push_back(std::move(r));
  }
  // Reached when the stream stops between records; an empty stream passes with zero packets.
  if (inPacket) return fail("a packet not closed");
  return st;
}

}  // namespace mpclcheck
