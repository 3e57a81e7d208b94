/*
 * Splits a byte stream into plain text and the commands between "!R!" and EXIT, for tests to
 * compare with what a driver wrote. The reader makes one forward pass with a single index that
 * text, command, parameter and raster reading all advance. Raster rows go through a decoder that
 * reports by an error string, which the reader turns into its own. The first error ends the pass,
 * and the result keeps what was read before it.
 */
#include "printagent/drivers/tests/prescribe_stream_check.h"

#include <cctype>
#include <cstdlib>

namespace prescribecheck {

namespace {

// One row's data: count bytes; the error text set when it is malformed.
std::vector<uint8_t> RasterRow(std::string_view data, std::size_t count, std::string& error) {
  std::vector<uint8_t> row;
  unsigned value = 0;
  int high = 0;
  for (char c : data) {
    const auto b = static_cast<unsigned char>(c);
    // Two 6-bit characters at most may precede the closing one, so a value tops out at 4095 * 16 +
    // 15 = 65535. "Dc4" gives (4 * 64 + 35) * 16 + 4 = 0x1234, stored as 0x12, 0x34.
    if (b >= 0x40 && b < 0x80 && high < 2) {
      value = value * 64 + (b - 0x40);
      ++high;
    } else if (b >= 0x30 && b < 0x40) {
      value = value * 16 + (b - 0x30);
      if (value > 0xFFFF) error = "a raster value above 16 bits";
      row.push_back(static_cast<uint8_t>(value >> 8));
      row.push_back(static_cast<uint8_t>(value & 0xFF));
      value = 0;
      high = 0;
    } else {
      error = "an unexpected character in raster data";
      return row;
    }
  }
  if (high != 0) error = "raster data cut inside a value";
  if (row.size() != count) error = "a raster row of " + std::to_string(row.size()) + " bytes, not " + std::to_string(count);
  return row;
}

}  // namespace

Stream Read(std::string_view s) {
  Stream st;
  std::size_t i = 0;
  int direction = 0;
  auto fail = [&](const std::string& why) {
    st.error = why + " at byte " + std::to_string(i);
    return st;
  };
  while (i < s.size()) {
    const std::size_t open = s.find("!R!", i);
    st.text += s.substr(i, open == std::string_view::npos ? std::string_view::npos : open - i);
    if (open == std::string_view::npos) break;
    i = open + 3;
    bool closed = false;
    while (!closed) {
      while (i < s.size() && (s[i] == ' ' || s[i] == '\r' || s[i] == '\n' || s[i] == '\t')) ++i;
      if (i >= s.size()) return fail("command mode not closed by EXIT");
      Command cmd;
      while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i])))
        cmd.name += static_cast<char>(std::toupper(static_cast<unsigned char>(s[i++])));
      if (cmd.name.empty()) return fail(std::string("a command without a name: '") + s[i] + "'");
      std::string param;
      // Set by a quoted string, so that an empty one still counts as a parameter before ";".
      bool any = false;
      while (true) {
        if (i >= s.size()) return fail("a command not ended by \";\"");
        const char c = s[i];
        if (c == '"' || c == '\'') {
          // Commas, semicolons and the other kind of quote are plain data up to the matching
          // quote.
          const std::size_t end = s.find(c, i + 1);
          if (end == std::string_view::npos) return fail("a string not closed");
          param += s.substr(i + 1, end - i - 1);
          any = true;
          i = end + 1;
          continue;
        }
        if (c == ',' || c == ';') {
          while (!param.empty() && param.back() == ' ') param.pop_back();
          // A comma always ends a parameter, even an empty one, while ";" adds one only if
          // something was given: ",5;" yields "" and "5", and "EXIT;" yields none.
          if (any || !param.empty() || c == ',') cmd.params.push_back(param);
          param.clear();
          any = false;
          ++i;
          if (c == ';') break;
          continue;
        }
        if (c == ' ' && param.empty() && !any) {
          ++i;
          continue;
        }
        if (static_cast<unsigned char>(c) < 0x20) return fail("a control byte inside a command");
        param += c;
        ++i;
      }
      if (cmd.name == "EXIT") {
        closed = true;
      } else if (cmd.name == "PDIR") {
        if (cmd.params.size() != 1) return fail("PDIR without its direction");
        direction = std::atoi(cmd.params[0].c_str());
        if (direction % 90 != 0 || direction < 0 || direction > 270) return fail("PDIR of an unknown direction");
      } else if (cmd.name == "BARC") {
        if (cmd.params.size() < 3 || (cmd.params[1] != "Y" && cmd.params[1] != "N"))
          return fail("BARC without its type, text flag and data");
      }
      if (cmd.name == "RVRD") {
        // Rows up to ENDR.
        Raster raster;
        // ENDR is left unconsumed here, so the next turn of the loop reads it as an ordinary
        // command.
        while (s.substr(i, 5) != "ENDR;") {
          const std::size_t semi = s.find(';', i);
          // A missing first semicolon is passed on as npos, so one check covers both.
          const std::size_t end = semi == std::string_view::npos ? semi : s.find(';', semi + 1);
          if (end == std::string_view::npos) return fail("raster data not ended by ENDR");
          const std::string count(s.substr(i, semi - i));
          if (count.empty() || count.find_first_not_of("0123456789") != std::string::npos)
            return fail("a raster row without its count");
          std::string error;
          raster.rows.push_back(RasterRow(s.substr(semi + 1, end - semi - 1), std::stoul(count), error));
          if (!error.empty()) return fail(error);
          i = end + 1;
        }
        st.rasters.push_back(std::move(raster));
      }
      // Set after PDIR is handled, so a PDIR command already carries its own new direction.
      cmd.direction = direction;
      if (cmd.name == "BARC") st.barcodes.push_back(cmd);
      st.commands.push_back(std::move(cmd));
    }
  }
  return st;
}

}  // namespace prescribecheck
