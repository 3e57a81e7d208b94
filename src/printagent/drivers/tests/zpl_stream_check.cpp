/*
 * Reads a ZPL stream strictly and turns it into labels, fields and bitmap rows that tests can
 * compare. Read walks the text command by command, gathers the commands that precede each field's
 * data, and hands each graphic line to DecodeGraphicRow. The first violation ends the walk,
 * leaving its reason and byte position in the result beside what was collected so far.
 * Code128Value is a separate step for callers that want barcode data in the agent's escape
 * notation.
 */
#include "printagent/drivers/tests/zpl_stream_check.h"

#include <cctype>

namespace zplcheck {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsCommandStart(char c) { return c == '^' || c == '~'; }

}  // namespace

// The error text is set but never cleared here, so the caller must pass an empty string for each
// row, as Read does.
std::vector<uint8_t> DecodeGraphicRow(std::string_view text, int rowBytes, std::string& error) {
  const std::size_t digits = static_cast<std::size_t>(rowBytes) * 2;
  std::string hex;
  int repeat = 0;
  for (char c : text) {
    if (c >= 'G' && c <= 'Y') {
      // Repeat letters add up until a digit uses them: G to Y count 1 to 19 and g to z count 20 to
      // 400 in twenties, so "hGB" means 40 + 1, or 41 digits B.
      repeat += c - 'G' + 1;
    } else if (c >= 'g' && c <= 'z') {
      repeat += (c - 'g' + 1) * 20;
    } else if (c == ',' || c == '!') {
      if (repeat != 0) error = "a repeat count before a row filler";
      // The filler completes the row with zeros or ones. Taking the larger size keeps an overlong
      // row from being cut to length, so the digit count below still rejects it.
      hex.resize(std::max(hex.size(), digits), c == ',' ? '0' : 'F');
    } else if (HexValue(c) >= 0) {
      hex.append(static_cast<std::size_t>(repeat == 0 ? 1 : repeat), c);
      repeat = 0;
    } else {
      error = std::string("unexpected character in graphic data: ") + c;
      return {};
    }
  }
  if (repeat != 0) error = "a repeat count at the end of a row";
  if (hex.size() != digits) {
    error = "graphic row of " + std::to_string(hex.size()) + " digits, expected " + std::to_string(digits);
    return {};
  }
  std::vector<uint8_t> row;
  for (std::size_t i = 0; i < digits; i += 2)
    row.push_back(static_cast<uint8_t>(HexValue(hex[i]) * 16 + HexValue(hex[i + 1])));
  return row;
}

std::string Code128Value(std::string_view data) {
  std::string out;
  std::size_t i = 0;
  // A start code is recognised only at the very beginning; the same pair later in the data is
  // copied unchanged.
  if (data.size() >= 2 && data[0] == '>' && (data[1] == '9' || data[1] == ':' || data[1] == ';')) i = 2;
  for (; i < data.size(); ++i) {
    // A ">" that ends the data has no code after it and is kept as a plain character.
    if (data[i] != '>' || i + 1 >= data.size()) {
      out += data[i];
      continue;
    }
    const char code = data[++i];
    switch (code) {
      case '8': out += "\\1"; break;  // FNC1
      case '3': out += "\\2"; break;  // FNC2
      case '2': out += "\\3"; break;  // FNC3
      case '5': out += "\\C"; break;
      default:
        // Other pairs stay as written. For example, ">;>8123" loses its start code and becomes
        // "\1123", while ">0" remains ">0".
        out += '>';
        out += code;
    }
  }
  return out;
}

Stream Read(std::string_view s) {
  Stream st;
  bool open = false;
  bool hexEscapes = false;
  char indicator = '_';
  std::string fieldCommands;
  std::size_t i = 0;
  // The position is that of the command being read, because i moves on only once a command has
  // been accepted.
  auto fail = [&](const std::string& why) {
    st.error = why + " at byte " + std::to_string(i);
    return st;
  };
  while (i < s.size()) {
    const char c = s[i];
    if (!IsCommandStart(c)) {
      if (c != '\r' && c != '\n') return fail(std::string("text outside a command: '") + c + "'");
      ++i;
      continue;
    }
    if (i + 3 > s.size()) return fail("a command cut short");
    const std::string name(s.substr(i, 3));
    std::size_t end = i + 3;
    // Field data is handled before the general parameter scan because it runs to ^FS, not to the
    // next command character.
    if (name == "^FD") {
      std::size_t close = s.find("^FS", end);
      if (close == std::string_view::npos) return fail("^FD without ^FS");
      std::string_view raw = s.substr(end, close - end);
      // Checked before decoding, so a caret or tilde is accepted in data only as an escape: with
      // the indicator "_", "_5E" yields "^".
      if (raw.find_first_of("^~") != std::string_view::npos) return fail("a command inside field data");
      Field f;
      f.commands = fieldCommands;
      for (std::size_t k = 0; k < raw.size(); ++k) {
        // An indicator without two hexadecimal digits after it is ordinary data.
        if (hexEscapes && raw[k] == indicator && k + 2 < raw.size() + 0 && HexValue(raw[k + 1]) >= 0 &&
            HexValue(raw[k + 2]) >= 0) {
          f.data += static_cast<char>(HexValue(raw[k + 1]) * 16 + HexValue(raw[k + 2]));
          k += 2;
        } else {
          f.data += raw[k];
        }
      }
      if (!open) return fail("field data outside a label");
      st.fields.push_back(f);
      // Commands and escape decoding belong to one field, so both are reset before the next. The
      // closing ^FS is skipped here and never reaches its own branch.
      fieldCommands.clear();
      hexEscapes = false;
      i = close + 3;
      continue;
    }
    while (end < s.size() && !IsCommandStart(s[end])) ++end;
    std::string_view params = s.substr(i + 3, end - i - 3);
    if (name == "^XA") {
      if (open) return fail("^XA inside a label");
      open = true;
    } else if (name == "^XZ") {
      if (!open) return fail("^XZ without ^XA");
      open = false;
      ++st.labels;
    } else if (!open) {
      // Any command other than ^XA must stand between ^XA and ^XZ, including those that begin with
      // a tilde.
      return fail("command " + name + " outside a label");
    } else if (name == "^FH") {
      hexEscapes = true;
      indicator = params.empty() || params[0] == '\r' ? '_' : params[0];
    } else if (name == "^FS") {
      fieldCommands.clear();
    } else if (name == "^GF") {
      // ^GFA,total,total,rowBytes,data: the data lines are rows.
      if (params.empty() || params[0] != 'A') return fail("^GF not in ASCII format");
      Graphic g;
      // Starts past "A,". Each of the three numbers must end in a comma, so p finishes at the
      // first character of the data.
      std::size_t p = 2, comma = 0;
      long values[3] = {};
      for (long& v : values) {
        comma = params.find(',', p);
        if (comma == std::string_view::npos) return fail("^GFA parameters cut short");
        v = std::stol(std::string(params.substr(p, comma - p)));
        p = comma + 1;
      }
      if (values[0] != values[1]) return fail("^GFA byte counts differ");
      g.totalBytes = values[0];
      g.rowBytes = static_cast<int>(values[2]);
      std::string_view body = params.substr(p);
      while (!body.empty()) {
        const std::size_t nl = body.find("\r\n");
        std::string_view line = body.substr(0, nl);
        // Empty lines are not rows, so line breaks before the first row or after the last do not
        // upset the byte count.
        if (!line.empty()) {
          std::string error;
          g.rows.push_back(DecodeGraphicRow(line, g.rowBytes, error));
          if (!error.empty()) return fail(error);
        }
        if (nl == std::string_view::npos) break;
        body.remove_prefix(nl + 2);
      }
      // Three rows of 2 bytes must have been announced as 6 in total.
      if (static_cast<long>(g.rows.size()) * g.rowBytes != g.totalBytes) return fail("^GFA byte count differs");
      st.graphics.push_back(std::move(g));
    } else {
      fieldCommands += name;
      fieldCommands += params;
    }
    i = end;
  }
  if (open) return fail("label not closed by ^XZ");
  return st;
}

}  // namespace zplcheck
