#include "printagent/merge/inline_late_exec.h"

#include <string>

#include "printagent/merge/deferred.h"
#include "printagent/merge/itc_commands.h"
#include "printagent/merge/substitute_vars.h"

namespace {

// LateExecDataValue of a value that may begin with a command. Out of line, so that the
// other values, most data records, do not pay for this frame.
[[gnu::noinline]] int LateExec(const std::string& value, std::string& rest) {
  TextHolder copy = value;
  if (int r = SubstituteVars(copy); r != 0) return r;
  const std::string& text = copy.value_or(std::string());
  ITCCommand c;
  if (ITCParseCommand(text, 0, c) <= kItcDoublePrefix || !c.control) return -99;
  // The command with its word and argument; the period that ended it is not kept.
  std::size_t kept = static_cast<std::size_t>(c.commandLength) + static_cast<std::size_t>(c.argumentLength);
  if (c.argumentLength == 0 && kept > 0 && text[kept - 1] == '.') --kept;
  const std::string command = text.substr(0, kept);
  if (int r = FlushPendingField(); r < 0) return r;
  AppendDeferredCommands(command.c_str());
  if (text.size() > c.Total()) rest.assign(text, c.Total());
  else rest.clear();
  return 0;
}

}  // namespace

int LateExecDataValue(const std::string& value, std::string& rest) {
  if (value.empty() || !ItcOn()) return -99;
  return LateExec(value, rest);
}
