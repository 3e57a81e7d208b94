// The control-file template writer on any INI text and any command: it must not crash,
// and the file it makes has one line per plain template value (a placeholder gives at
// most the lines of its own), each ending in a line feed.
//
// Input: the command word up to a NUL, then printer names up to a NUL (separated by
// blanks; none: no printer reload), then the INI text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "qvserver/qvcntrl/control_jobs.h"

namespace {

std::string_view Part(std::string_view& in) {
  const std::size_t z = in.find('\0');
  const std::string_view part = in.substr(0, z);
  in.remove_prefix(z == in.npos ? in.size() : z + 1);
  return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::string command(Part(in));
  const std::string_view printers = Part(in);
  ReloadRequest reload;
  for (std::size_t pos = 0; pos < printers.size();) {
    const std::size_t blank = printers.find(' ', pos);
    reload.printers.emplace_back(printers.substr(pos, blank == printers.npos ? printers.npos : blank - pos));
    pos = blank == printers.npos ? printers.size() : blank + 1;
  }
  reload.form = "*";
  const std::vector<std::string> values = ControlTemplateParse(in);
  std::tm now{};
  const std::string text = ControlJobText(values, command, reload.printers.empty() ? nullptr : &reload, now);
  if (!text.empty() && text.back() != '\n') std::abort();
  std::size_t plain = 0;
  for (const std::string& v : values) {
    if (v.size() > 1023) std::abort();
    if (v.find('\n') == std::string::npos && (v.empty() || v[0] != '!')) ++plain;
  }
  std::size_t lines = 0;
  for (char c : text) lines += c == '\n';
  if (lines < plain) std::abort();
  return 0;
}
