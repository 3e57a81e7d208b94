/*
 * Reads a DPL byte stream in one forward pass and sorts it into pieces a test can compare,
 * stopping at the first fault with its byte position. Read switches between two states, outside a
 * label and inside one, and the state decides whether the next bytes are a system command or a
 * format line. Code128Value stands apart: Read keeps a record's data as written, and turning it
 * into escapes is left to the caller.
 */
#include "printagent/drivers/tests/dpl_stream_check.h"

#include <cstdlib>

namespace dplcheck {

namespace {

bool Digits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  // An empty string does not count as a number, which is why Read tests for a bare "E" separately.
  return !s.empty();
}

// The line from p to its CR (an LF after it belongs to the end); npos when none.
std::size_t LineEnd(std::string_view s, std::size_t p) { return s.find('\r', p); }

}  // namespace

// set follows the current subset, because &E and &F stand for a change of subset or for FNC4
// depending on it. "A&Ex&E" starts in A, so the first &E gives \B and moves to B, and the second
// gives \4: the result is \Bx\4.
std::string Code128Value(std::string_view data, std::string& error) {
  char set = 'B';
  if (!data.empty() && (data[0] == 'A' || data[0] == 'B' || data[0] == 'C')) {
    set = data[0];
    data.remove_prefix(1);
  }
  std::string out;
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (data[i] != '&') {
      out += data[i];
      continue;
    }
    if (i + 1 >= data.size()) {
      error = "\"&\" at the end of the data";
      return out;
    }
    switch (data[++i]) {
      case 'A': out += "\\3"; break;
      case 'B': out += "\\2"; break;
      case 'C': out += "\\S"; break;
      case 'D': out += "\\C"; set = 'C'; break;
      // CODE B from A and C; FNC4 in B.
      case 'E': out += set == 'B' ? "\\4" : "\\B"; set = 'B'; break;
      // CODE A from B and C; FNC4 in A.
      case 'F': out += set == 'A' ? "\\4" : "\\A"; set = 'A'; break;
      case 'G': out += "\\1"; break;
      // The scan goes on after an unknown special, so a later fault replaces this message.
      default: error = std::string("unknown special \"&") + data[i] + "\"";
    }
  }
  return out;
}

Stream Read(std::string_view s) {
  Stream st;
  std::size_t i = 0;
  bool inLabel = false;
  auto fail = [&](const std::string& why) {
    st.error = why + " at byte " + std::to_string(i);
    return st;
  };
  while (i < s.size()) {
    if (!inLabel) {
      if (s[i] == '\r' || s[i] == '\n') {
        ++i;
        continue;
      }
      if (s[i] != '\x02' && s[i] != '\x01') return fail("a byte outside a command");
      if (i + 1 >= s.size()) return fail("a command cut short");
      if (s[i + 1] == 'L') {
        inLabel = true;
        i += 2;
        if (i < s.size() && s[i] == '\r') ++i;
        if (i < s.size() && s[i] == '\n') ++i;
        continue;
      }
      const std::size_t end = LineEnd(s, i);
      if (end == std::string_view::npos) return fail("a system command without CR");
      st.systemCommands.emplace_back(s.substr(i + 1, end - i - 1));
      i = end + 1;
      if (i < s.size() && s[i] == '\n') ++i;
      continue;
    }
    const std::size_t end = LineEnd(s, i);
    if (end == std::string_view::npos) return fail("a format line without CR");
    const std::string_view line = s.substr(i, end - i);
    for (char c : line)
      if (static_cast<unsigned char>(c) < 0x20) return fail("a control byte inside a format line");
    if (line.empty()) return fail("an empty format line");
    if (line[0] >= '1' && line[0] <= '4') {
      // Four single characters, three of height and two numbers of four digits make 15, so the
      // data may be empty. The length is tested first because substr throws when it starts past
      // the end.
      if (line.size() < 15 || !Digits(line.substr(7, 8))) return fail("a record without its row and column");
      Record r;
      r.rotation = line[0];
      r.type = line[1];
      r.wide = line[2];
      r.narrow = line[3];
      r.height = std::string(line.substr(4, 3));
      const bool barcode = (r.type >= 'a' && r.type <= 'z') || (r.type >= 'A' && r.type <= 'Z' && r.type != 'Y' && r.type != 'X');
      if (barcode && !Digits(r.height)) return fail("a bar code record without its height");
      r.row = std::atoi(std::string(line.substr(7, 4)).c_str());
      r.column = std::atoi(std::string(line.substr(11, 4)).c_str());
      r.data = std::string(line.substr(15));
      st.records.push_back(std::move(r));
    } else if (line == "E" || (line[0] == 'E' && Digits(line.substr(1)))) {
      // Digits after the E are accepted but not kept: "E0002" still counts as one label.
      inLabel = false;
      ++st.labels;
    } else if (std::string_view("DHPSQACRMmzZUX+-^GTKOW").find(line[0]) == std::string_view::npos) {
      return fail("an unknown format line \"" + std::string(line) + "\"");
    } else {
      st.labelCommands.emplace_back(line);
    }
    // An LF after the CR is taken together with it; left in place, it would fail as a control byte
    // in the next line.
    i = end + 1;
    if (i < s.size() && s[i] == '\n') ++i;
  }
  if (inLabel) return fail("a label format not closed by E");
  return st;
}

}  // namespace dplcheck
