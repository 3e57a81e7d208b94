/*
 * Gives the console its numbered message texts and fills arguments into formats. The number flag
 * and the cached texts live in the runtime's log state, which is shared, so changing the flag also
 * empties the cache there. ConsoleFormat keeps no state and walks the format once.
 */
#include "qvserver/qvcntrl/console_msg.h"

#include <vector>

#include "runtime/log.h"

void ConsoleSetMessageNumbers(bool on) {
  LogState& s = LogGetState();
  if (s.numbers == on) return;
  s.numbers = on;
  s.cache.clear();  // texts kept so far carry the other form
}

std::string ConsoleMsgText(int n) { return MsgGetText(n); }

std::string ConsoleFormat(std::string_view format, std::initializer_list<MsgArg> args, std::size_t max) {
  const std::vector<MsgArg> list(args);
  std::size_t next = 0;
  std::string out;
  for (std::size_t i = 0; i < format.size() && out.size() < max; ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    std::string_view rest = format.substr(i + 1);
    if (rest.starts_with('%')) {
      out += '%';
      ++i;
      continue;
    }
    std::size_t len = 0;
    if (rest.starts_with("ld")) len = 2;
    else if (!rest.empty() && (rest[0] == 's' || rest[0] == 'd' || rest[0] == 'i' || rest[0] == 'u')) len = 1;
    // "%d of %s" with the single argument 3 gives "3 of %s".
    if (len == 0 || next >= list.size()) {
      out += '%';
      continue;
    }
    const MsgArg& a = list[next++];
    if (const auto* text = std::get_if<std::string_view>(&a)) out += *text;
    else out += std::to_string(std::get<std::int64_t>(a));
    i += len;
  }
  // A long last argument can overshoot max, as the loop tests the length before appending.
  if (out.size() > max) out.resize(max);
  return out;
}
