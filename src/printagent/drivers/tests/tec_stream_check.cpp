/*
 * Takes a TEC command stream apart so that tests can compare what was written with what was meant.
 * `Read` goes through the bytes once, settles the framing at the first command and collects
 * commands, graphics and bar codes, stopping at the first fault with the reason in `error`. Bar
 * code data is left in its escaped form; the caller passes it to `ControlValue` or `Code128Value`
 * according to the code type. Those two set `error` on a fault but don't clear it, so it has to be
 * empty beforehand.
 */
#include "printagent/drivers/tests/tec_stream_check.h"

#include <cstdlib>

namespace teccheck {

namespace {

// An empty piece counts as no number, so two commas in a row in an SG head are rejected.
bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Keeps empty pieces: `a,,b` gives three, a trailing comma adds an empty last one, and an empty
// string gives a single empty piece.
std::vector<std::string> SplitCommas(std::string_view s) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = s.find(',', start);
    out.emplace_back(s.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) return out;
    start = comma + 1;
  }
}

}  // namespace

std::string ControlValue(std::string_view data, std::string& error) {
  std::string out;
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (data[i] != '>') {
      out += data[i];
      continue;
    }
    if (i + 1 >= data.size()) {
      error = "\">\" at the end of the data";
      return out;
    }
    const char c = data[++i];
    // `>0` stands for `>` itself, and `>@` to `>_` for the bytes 0 to 31: `>A` is 65 - 64 = 1. An
    // unknown escape is noted and reading goes on.
    if (c == '0') out += '>';
    else if (c >= 64 && c < 96) out += static_cast<char>(c - 64);
    else error = std::string("unknown escape \">") + c + "\"";
  }
  return out;
}

std::string Code128Value(std::string_view data, std::string& error) {
  if (data.size() < 2 || data[0] != '>' || data[1] < '5' || data[1] > '7') {
    error = "Code 128 data without a start code";
    return {};
  }
  // The start code picks the set but adds nothing to the result, as the caller's value begins in
  // that set. `>7AB>512` therefore gives `AB\C12`. The set is tracked because `>6` and `>7` depend
  // on it.
  char set = data[1] == '7' ? 'A' : data[1] == '6' ? 'B' : 'C';
  std::string out;
  for (std::size_t i = 2; i < data.size(); ++i) {
    if (data[i] != '>') {
      out += data[i];
      continue;
    }
    if (i + 1 >= data.size()) {
      error = "\">\" at the end of the data";
      return out;
    }
    switch (data[++i]) {
      case '0': out += "\\>"; break;
      case '1': out += "\\D"; break;
      case '2': out += "\\3"; break;
      case '3': out += "\\2"; break;
      case '4': out += "\\S"; break;
      case '5': out += "\\C"; set = 'C'; break;
      // In its own code set a set character is FNC4.
      case '6': out += set == 'B' ? "\\4" : "\\B"; set = 'B'; break;
      case '7': out += set == 'A' ? "\\4" : "\\A"; set = 'A'; break;
      case '8': out += "\\1"; break;
      default: error = std::string("unknown Code 128 character \">") + data[i] + "\"";
    }
  }
  return out;
}

Stream Read(std::string_view s) {
  Stream st;
  std::size_t i = 0;
  bool framingKnown = false;
  // The offset is taken from `i` when the fault is found, which for most faults is the first byte
  // of the command. What was collected before it is returned too.
  auto fail = [&](const std::string& why) {
    st.error = why + " at byte " + std::to_string(i);
    return st;
  };
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    if (c != '{' && c != '\x1b') return fail("a byte outside a command");
    const bool esc = c == '\x1b';
    if (framingKnown && esc != st.escFrames) return fail("both framings in one stream");
    framingKnown = true;
    st.escFrames = esc;
    // The explicit length keeps the NUL in the closing pair.
    const std::string_view close = esc ? std::string_view("\n\0", 2) : std::string_view("|}");
    const std::size_t body = i + 1;
    // A raster can hold any byte, the closing pair included, so SG is measured from its head and
    // not searched for an end.
    if (s.substr(body, 3) == "SG;") {
      // SG;xxxx,yyyy,wwww,hhhh,m, and the raster.
      std::size_t p = body + 3;
      long values[5] = {};
      for (long& v : values) {
        const std::size_t comma = s.find(',', p);
        if (comma == std::string_view::npos || !AllDigits(s.substr(p, comma - p))) return fail("an SG head cut short");
        v = std::atol(std::string(s.substr(p, comma - p)).c_str());
        p = comma + 1;
      }
      if (values[4] != 1) return fail("an SG raster not in 8-dot bytes");
      Graphic g;
      g.x = values[0];
      g.y = values[1];
      g.width = static_cast<int>(values[2]);
      g.height = static_cast<int>(values[3]);
      // Rows are rounded up to whole bytes: 17 dots take (17 + 7) / 8 = 3.
      const std::size_t rowBytes = static_cast<std::size_t>(g.width + 7) / 8;
      const std::size_t bytes = rowBytes * static_cast<std::size_t>(g.height);
      // Has to come before the rows are copied, as it keeps their pointers inside the stream; it
      // also keeps `i` within range for the `substr` below.
      if (p + bytes > s.size()) return fail("an SG raster shorter than its width and height");
      for (int r = 0; r < g.height; ++r) {
        const char* row = s.data() + p + rowBytes * static_cast<std::size_t>(r);
        g.rows.emplace_back(reinterpret_cast<const uint8_t*>(row), reinterpret_cast<const uint8_t*>(row) + rowBytes);
      }
      st.commands.emplace_back(s.substr(body, p - body));
      i = p + bytes;
      if (s.substr(i, close.size()) != close) return fail("an SG raster longer than its width and height");
      i += close.size();
      st.graphics.push_back(std::move(g));
      continue;
    }
    const std::size_t end = s.find(close, body);
    if (end == std::string_view::npos) return fail("a command not closed");
    const std::string_view cmd = s.substr(body, end - body);
    for (char b : cmd)
      if (static_cast<unsigned char>(b) < 0x20 || (!esc && b == '{')) return fail("a control or frame byte inside a command");
    st.commands.emplace_back(cmd);
    if (cmd.substr(0, 2) == "XB") {
      // The first `=` ends the parameters, so later ones stay in the data. As the `;` must sit at
      // index 4 after two digits, an `=` can only follow it and the length below can't wrap.
      const std::size_t semi = cmd.find(';'), eq = cmd.find('=');
      if (semi != 4 || !AllDigits(cmd.substr(2, 2))) return fail("an XB command without its number");
      Barcode b;
      b.number = std::atoi(std::string(cmd.substr(2, 2)).c_str());
      if (b.number > 31) return fail("bar code number above 31");
      b.params = SplitCommas(cmd.substr(semi + 1, eq == std::string_view::npos ? std::string_view::npos : eq - semi - 1));
      if (eq != std::string_view::npos) b.data = std::string(cmd.substr(eq + 1));
      st.barcodes.push_back(std::move(b));
    }
    i = end + close.size();
  }
  return st;
}

}  // namespace teccheck
