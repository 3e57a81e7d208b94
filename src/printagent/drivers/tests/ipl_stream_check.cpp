/*
 * Turns a printer stream back into packets, fields and bitmaps, so that a test can check what was
 * sent. Read walks the bytes once, cuts out each packet, splits it with Commands and decides by
 * the first letter whether it is a field, a new graphic or a column of one. Column packets fill
 * the graphic opened last, so their order matters. The first fault ends the reading: error is set
 * and what was read so far is returned.
 */
#include "printagent/drivers/tests/ipl_stream_check.h"

#include <cstdlib>

namespace iplcheck {

namespace {

constexpr char kEscape = '\x1a';

// A packet's commands: ";" ends a command unless the escape byte comes before it.
std::vector<std::string> Commands(std::string_view packet) {
  // Starting with one empty command keeps back() valid from the first byte. A last empty one is
  // dropped, so "x8;y8;" gives two commands and an empty packet none.
  std::vector<std::string> out(1);
  for (std::size_t i = 0; i < packet.size(); ++i) {
    if (packet[i] == kEscape && i + 1 < packet.size() && packet[i + 1] == ';') {
      // The escape byte is kept here; Unescaped takes it out of d3 data only.
      out.back() += packet.substr(i, 2);
      ++i;
    } else if (packet[i] == ';') {
      out.emplace_back();
    } else {
      out.back() += packet[i];
    }
  }
  if (out.back().empty()) out.pop_back();
  return out;
}

std::string Unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Skips just the escape byte; the next round adds the ";". Other escape bytes stay, which
    // leaves 0x1A 0x1A "1" whole for Code128Value.
    if (text[i] == kEscape && i + 1 < text.size() && text[i + 1] == ';') continue;
    out += text[i];
  }
  return out;
}

bool Number(std::string_view text, int& value) {
  // Nine digits at most keep the result inside a 32-bit int. On failure value is left as it was.
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  value = std::atoi(std::string(text).c_str());
  return true;
}

}  // namespace

std::string Code128Value(std::string_view data) {
  std::string out;
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (data[i] == kEscape && i + 2 < data.size() && data[i + 1] == kEscape && data[i + 2] >= '1' &&
        data[i + 2] <= '4') {
      out += '\\';
      out += data[i + 2];
      i += 2;
    } else {
      out += data[i];
    }
  }
  return out;
}

Stream Read(std::string_view s) {
  Stream st;
  std::size_t i = 0;
  Graphic* graphic = nullptr;
  int nextColumn = 0;
  auto fail = [&](const std::string& why) {
    // i stays on a packet's STX until the packet is done, so the offset names the packet's start,
    // not the faulty byte inside it.
    st.error = why + " at byte " + std::to_string(i);
    return st;
  };
  while (i < s.size()) {
    if (s[i] == '\r' || s[i] == '\n') {
      ++i;
      continue;
    }
    if (s[i] != '\x02') return fail("a byte outside a packet");
    const std::size_t end = s.find('\x03', i + 1);
    if (end == std::string_view::npos) return fail("a packet without ETX");
    const std::string_view packet = s.substr(i + 1, end - i - 1);
    if (packet.find('\x02') != std::string_view::npos) return fail("STX inside a packet");
    st.packets.emplace_back(packet);
    const std::vector<std::string> cmds = Commands(packet);
    if (!cmds.empty() && !cmds[0].empty()) {
      const std::string& head = cmds[0];
      const char kind = head[0];
      int n = 0;
      if ((kind == 'B' || kind == 'H' || kind == 'U') && Number(std::string_view(head).substr(1), n)) {
        Field f;
        f.kind = kind;
        f.number = n;
        for (std::size_t k = 1; k < cmds.size(); ++k) {
          if (cmds[k].rfind("d3,", 0) == 0) f.data = Unescaped(std::string_view(cmds[k]).substr(3));
          else f.commands.push_back(cmds[k]);
        }
        st.fields.push_back(std::move(f));
      } else if (kind == 'G' && head.size() > 1) {
        if (graphic != nullptr && nextColumn != graphic->width) return fail("a graphic with missing columns");
        const std::size_t comma = head.find(',');
        Graphic g;
        if (comma == std::string::npos || !Number(std::string_view(head).substr(1, comma - 1), g.number))
          return fail("a graphic without its number");
        g.name = head.substr(comma + 1);
        for (std::size_t k = 1; k < cmds.size(); ++k) {
          if (cmds[k][0] == 'x' && Number(std::string_view(cmds[k]).substr(1), g.width)) continue;
          if (cmds[k][0] == 'y' && Number(std::string_view(cmds[k]).substr(1), g.height)) continue;
          return fail("an unknown graphic command " + cmds[k]);
        }
        if (g.width <= 0 || g.height <= 0) return fail("a graphic without its size");
        g.rows.assign(static_cast<std::size_t>(g.height), std::vector<uint8_t>(static_cast<std::size_t>(g.width + 7) / 8));
        st.graphics.push_back(std::move(g));
        // push_back may move the graphics, so the pointer is taken anew after each one.
        graphic = &st.graphics.back();
        nextColumn = 0;
      } else if (kind == 'u') {
        const std::size_t comma = head.find(',');
        int column = -1;
        if (graphic == nullptr) return fail("column data without a graphic");
        // Columns must run 0, 1, 2 and so on without gaps or repeats, ending below the width.
        if (comma == std::string::npos || !Number(std::string_view(head).substr(1, comma - 1), column) ||
            column != nextColumn || column >= graphic->width)
          return fail("graphic column out of order");
        ++nextColumn;
        const std::string_view bytes = std::string_view(head).substr(comma + 1);
        // Six rows to a byte, rounded up: height 8 needs (8 + 5) / 6 = 2 bytes.
        if (bytes.size() != static_cast<std::size_t>(graphic->height + 5) / 6 || cmds.size() != 1)
          return fail("graphic column " + std::to_string(column) + " of the wrong length");
        for (std::size_t g = 0; g < bytes.size(); ++g) {
          const auto b = static_cast<unsigned char>(bytes[g]);
          if ((b & 0xC0) != 0x40) return fail("a graphic byte without bit 6");
          for (int bit = 0; bit < 6; ++bit) {
            const std::size_t row = g * 6 + static_cast<std::size_t>(bit);
            if (!((b >> bit) & 1)) continue;
            // With height 8 the second byte stands for rows 6 to 11, and its bits for rows 8 to 11
            // must be clear.
            if (row >= static_cast<std::size_t>(graphic->height)) return fail("ink below the graphic");
            // The leftmost dot is the top bit: column 10 sets 0x80 >> 2 = 0x20 in byte 1.
            graphic->rows[row][static_cast<std::size_t>(column) / 8] |= static_cast<uint8_t>(0x80 >> (column % 8));
          }
        }
      } else {
        if (graphic != nullptr && nextColumn != graphic->width) return fail("a graphic with missing columns");
        // A packet of another kind closes the graphic, so a column after it fails.
        graphic = nullptr;
      }
    }
    i = end + 1;
  }
  if (graphic != nullptr && nextColumn != graphic->width) return fail("a graphic with missing columns");
  return st;
}

}  // namespace iplcheck
