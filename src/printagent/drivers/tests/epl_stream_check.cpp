/*
 * Splits an EPL2 stream into lines, parses each into a name and parameters, and stops at the first
 * fault with the byte where its line starts. After "?" the lines are collected as data until one
 * parses as the command P, which is stored as a command again.
 */
#include "printagent/drivers/tests/epl_stream_check.h"

#include <cctype>

namespace eplcheck {

namespace {

// The command on one line; the error text set when it is malformed.
Command ParseLine(std::string_view line, std::string& error) {
  Command cmd;
  std::size_t i = 0;
  // The name takes all leading letters, so "P1" is P with the parameter 1, while "Paul" is one
  // name and does not count as P.
  while (i < line.size() && (std::isalpha(static_cast<unsigned char>(line[i])) || (i == 0 && line[i] == '?')))
    cmd.name += line[i++];
  if (cmd.name.empty()) {
    error = "a line without a command: \"" + std::string(line) + "\"";
    return cmd;
  }
  if (i == line.size()) return cmd;
  std::string param;
  bool quoted = false;
  for (; i < line.size(); ++i) {
    const char c = line[i];
    if (static_cast<unsigned char>(c) < 0x20) {
      error = "a control byte inside a command";
      return cmd;
    }
    if (quoted) {
      // A backslash before any other character stays in the text as it is.
      if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
        param += line[++i];
      } else if (c == '"') {
        quoted = false;
        if (i + 1 < line.size() && line[i + 1] != ',') {
          error = "text after a string";
          return cmd;
        }
      } else {
        param += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      cmd.params.push_back(param);
      param.clear();
    } else {
      param += c;
    }
  }
  if (quoted) error = "a string not closed";
  // The last parameter has no comma after it and is added here; "P1," therefore gives "1" and an
  // empty one.
  cmd.params.push_back(param);
  return cmd;
}

}  // namespace

Stream Read(std::string_view s) {
  Stream st;
  std::size_t i = 0;
  bool data = false;
  auto fail = [&](const std::string& why) {
    st.error = why + " at byte " + std::to_string(i);
    return st;
  };
  while (i < s.size()) {
    const std::size_t lf = s.find('\n', i);
    if (lf == std::string_view::npos) return fail("a line not ended by LF");
    std::string_view line = s.substr(i, lf - i);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find('\r') != std::string_view::npos) return fail("a CR inside a line");
    std::string error;
    const Command cmd = line.empty() ? Command{} : ParseLine(line, error);
    // Data lines are parsed too, only to find P. One that is malformed as a command, such as a
    // name with an open quote, is kept as data and its error ignored.
    const bool print = error.empty() && cmd.name == "P";
    if (data && !print) {
      // Empty lines count as data here, while between commands they are skipped.
      st.data.emplace_back(line);
    } else if (!line.empty()) {
      if (!error.empty()) return fail(error);
      if (cmd.name == "GG" && (cmd.params.size() != 3 || cmd.params[0].empty() || cmd.params[1].empty()))
        return fail("GG without its position and name");
      st.commands.push_back(cmd);
      if (cmd.name == "?") data = true;
      if (print) data = false;
    }
    i = lf + 1;
  }
  return st;
}

}  // namespace eplcheck
