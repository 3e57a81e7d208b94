#include "printagent/drivers/tests/prescribe_stream_check.h"

#include <cctype>
#include <cstdlib>

namespace prescribecheck {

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
      bool any = false;
      while (true) {
        if (i >= s.size()) return fail("a command not ended by \";\"");
        const char c = s[i];
        if (c == '"' || c == '\'') {
          const std::size_t end = s.find(c, i + 1);
          if (end == std::string_view::npos) return fail("a string not closed");
          param += s.substr(i + 1, end - i - 1);
          any = true;
          i = end + 1;
          continue;
        }
        if (c == ',' || c == ';') {
          while (!param.empty() && param.back() == ' ') param.pop_back();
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
      cmd.direction = direction;
      if (cmd.name == "BARC") st.barcodes.push_back(cmd);
      st.commands.push_back(std::move(cmd));
    }
  }
  return st;
}

}  // namespace prescribecheck
