#include "printagent/drivers/tests/pcl_stream_check.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <map>

int PCLCheck::count(const std::string& prefix) const {
  int n = 0;
  for (const PCLCommand& c : commands) n += c.text.rfind(prefix, 0) == 0;
  return n;
}

namespace {

// The parameterized commands of the technical reference, by their two-character prefix
// (ESC and the parameterized and group characters) and the parameter characters each
// takes, upper case. "(" and ")" alone take a symbol set's letter or "@" (the primary and
// secondary font: symbol set, font id "X", default "@").
const std::map<std::string, std::string>& CommandTable() {
  static const std::map<std::string, std::string> table = {
      {"%", "XAB"},          // universal exit, enter PCL, enter HP-GL/2
      {"&a", "CHRVLMPG"},    // column, horizontal and vertical position, row, margins, direction, page side
      {"&b", "W"},           // AppleTalk configuration
      {"&c", "T"},           // PCL 5 text path
      {"&d", "D@"},          // underline on, off
      {"&f", "SXY"},         // cursor stack, macro control, macro id
      {"&k", "GHS"},         // line termination, horizontal motion index, pitch mode
      {"&l", "ACDEFGHLMOPSTUXZ"},  // page size ... copies, top offset
      {"&n", "W"},           // alphanumeric id
      {"&p", "X"},           // transparent print data
      {"&r", "F"},           // flush all pages
      {"&s", "C"},           // end-of-line wrap
      {"&t", "P"},           // text parsing method
      {"&u", "D"},           // unit of measure
      {"(s", "BHPSTVW"},     // stroke, pitch, spacing, style, typeface, height, character data
      {")s", "BHPSTVW"},     // the same for the secondary font; font header
      {"*b", "MOVWY"},       // compression, CCITT options (printers that take CCITT rows), plane, row, y offset
      {"*c", "ABDEFGHKLPQRSTVWXY"},  // rectangles, patterns, font and symbol set control, picture frame
      {"*g", "W"},           // configure raster data
      {"*i", "W"},           // viewing illuminant
      {"*l", "OR"},          // logical operation, pixel placement
      {"*m", "W"},           // dither matrix
      {"*o", "MW"},          // print quality, driver configuration
      {"*p", "PRXY"},        // push/pop palette, pattern reference point, position in dots
      {"*r", "ABCFSTU"},     // raster start, ends, presentation, width, height, simple colour
      {"*s", "IMTWX"},       // status read back (inquiry)
      {"*t", "HIJRV"},       // destination size, gamma, render algorithm, resolution
      {"*v", "ABCINOSTW"},   // colour components, index, transparency, foreground, pattern, CID
  };
  return table;
}

bool KnownCommand(const std::string& prefix, char param) {
  if (prefix == "(" || prefix == ")") return (param >= 'A' && param <= 'Z') || param == '@';
  const auto found = CommandTable().find(prefix);
  return found != CommandTable().end() && found->second.find(param) != std::string::npos;
}

// The two-character commands: reset, clear margins, half line feed, display functions.
bool KnownTwoCharacter(char c) { return c == 'E' || c == '9' || c == '=' || c == 'Y' || c == 'Z' || c == 'z'; }

// The macro commands in stream order: which numbers are defined, called and deleted.
void FollowMacros(PCLCheck& out) {
  int id = 0;
  for (const PCLCommand& c : out.commands) {
    if (c.text.rfind("&f", 0) != 0 || c.text.size() < 4) continue;
    const int value = std::atoi(c.text.c_str() + 2);
    const char param = c.text.back();
    if (param == 'Y') {
      id = value;
    } else if (param == 'X' && value == 0) {
      out.macros.insert(id);
    } else if (param == 'X' && (value == 2 || value == 3) && out.macros.count(id) == 0) {
      out.problems.push_back("macro " + std::to_string(id) + " called but not defined");
    } else if (param == 'X' && value == 8) {
      out.macros.erase(id);
    }
  }
}

}  // namespace

PCLCheck CheckPCLStream(const std::string& s, const std::set<int>& resident) {
  PCLCheck out;
  out.macros = resident;
  std::size_t i = 0;
  const std::size_t n = s.size();
  bool pjl = false;
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c != 0x1B) {
      // After a universal exit the printer reads whole "@PJL" lines; the first other
      // line, and everything after an ENTER LANGUAGE line, is the language again.
      if (pjl && (c == '\r' || c == '\n')) {
        ++i;
        continue;
      }
      if (pjl && s.compare(i, 4, "@PJL") == 0) {
        const std::size_t lf = s.find('\n', i);
        const std::size_t end = lf == std::string::npos ? n : lf + 1;
        const std::string line = s.substr(i, end - i);
        if (line.find("ENTER LANGUAGE") != std::string::npos) pjl = false;
        i = end;
        if (line.find("FSDOWNLOAD") != std::string::npos) {
          const std::size_t size = line.find("SIZE=");
          const long bytes = size == std::string::npos ? -1 : std::atol(line.c_str() + size + 5);
          if (bytes < 0 || static_cast<std::size_t>(bytes) > n - i || s.compare(i + bytes, 9, "\x1b%-12345X") != 0)
            out.problems.push_back("FSDOWNLOAD at " + std::to_string(i) + " is not followed by its SIZE bytes and a UEL");
          else
            i += static_cast<std::size_t>(bytes);
        }
        continue;
      }
      pjl = false;
      out.text += static_cast<char>(c);
      ++i;
      continue;
    }
    const std::size_t start = i++;
    if (i >= n) {
      out.problems.push_back("ESC at the end of the stream");
      break;
    }
    const unsigned char p = static_cast<unsigned char>(s[i]);
    if (p >= 48 && p <= 126) {  // two-character sequence: ESC E, ESC 9, ...
      if (!KnownTwoCharacter(static_cast<char>(p)))
        out.problems.push_back("unknown command ESC " + std::string(1, static_cast<char>(p)) + " at " +
                               std::to_string(start));
      out.commands.push_back({std::string(1, static_cast<char>(p)), {}});
      ++i;
      continue;
    }
    if (p < 33 || p > 47) {
      out.problems.push_back("ESC followed by byte " + std::to_string(p) + " at " + std::to_string(start));
      continue;
    }
    ++i;
    std::string prefix(1, static_cast<char>(p));
    // '%' (and '&', '(' families with a group) take a group character 96-126; '%' alone
    // goes straight to its value (ESC %-12345X, ESC %1B).
    if (p != '%') {
      if (i >= n || static_cast<unsigned char>(s[i]) < 96 || static_cast<unsigned char>(s[i]) > 126) {
        // Symbol set selection ESC ( 8U has a value without a group character.
        if (!(p == '(' || p == ')')) {
          out.problems.push_back("no group character after ESC " + prefix + " at " + std::to_string(start));
          continue;
        }
      } else {
        prefix += s[i++];
      }
    }
    // One or more value fields, each followed by a parameter character; lower case
    // continues the sequence, upper case ends it.
    bool ended = false;
    while (i < n) {
      std::size_t v = i;
      if (v < n && (s[v] == '+' || s[v] == '-')) ++v;
      while (v < n && std::isdigit(static_cast<unsigned char>(s[v]))) ++v;
      if (v < n && s[v] == '.') {
        ++v;
        while (v < n && std::isdigit(static_cast<unsigned char>(s[v]))) ++v;
      }
      const std::string value = s.substr(i, v - i);
      if (v >= n) break;
      const unsigned char param = static_cast<unsigned char>(s[v]);
      if (!((param >= 96 && param <= 126) || (param >= 64 && param <= 94))) {
        out.problems.push_back("bad parameter character " + std::to_string(param) + " at " + std::to_string(v));
        i = v;
        break;
      }
      if (value == "+" || value == "-" || value == ".")
        out.problems.push_back("value field without digits at " + std::to_string(i));
      // A combined sequence is the same as its parts written one by one.
      PCLCommand command{prefix + value + static_cast<char>(std::toupper(param)), {}};
      if (!KnownCommand(prefix, static_cast<char>(std::toupper(param))))
        out.problems.push_back("unknown command ESC " + command.text + " at " + std::to_string(start));
      i = v + 1;
      // Counted binary data: "W" commands and transparent print (ESC &p#X).
      const char upper = static_cast<char>(std::toupper(param));
      if (upper == 'W' || (prefix == "&p" && upper == 'X')) {
        const long count = std::atol(value.c_str());
        if (count < 0 || static_cast<std::size_t>(count) > n - i) {
          out.problems.push_back("data count " + value + " at " + std::to_string(start) + " runs past the end");
          i = n;
          ended = true;
          break;
        }
        command.data = s.substr(i, static_cast<std::size_t>(count));
        i += static_cast<std::size_t>(count);
      }
      out.commands.push_back(command);
      if (param >= 64 && param <= 94) {
        ended = true;
        break;
      }
    }
    if (!ended) {
      out.problems.push_back("unterminated sequence ESC " + prefix + " at " + std::to_string(start));
      continue;
    }
    if (out.commands.back().text == "%-12345X") pjl = true;
  }
  FollowMacros(out);
  return out;
}

std::vector<PCLRaster> DecodePCLRasters(const PCLCheck& check) {
  std::vector<PCLRaster> out;
  long cx = 0, cy = 0;
  int dpi = 75, width = 0, height = 0, presentation = 3;
  int mode = -1, indexBits = 1, directBits = 0;  // -1: no configuration (monochrome)
  std::vector<std::array<uint8_t, 3>> palette(256, {0, 0, 0});
  int ra = 0, ga = 0, ba = 0;
  bool inRaster = false;
  int row = 0;
  for (const PCLCommand& c : check.commands) {
    const std::string& t = c.text;
    if (t.size() < 3) continue;
    const std::string group = t.substr(0, 2);
    const char param = t.back();
    const long value = std::atol(t.substr(2, t.size() - 3).c_str());
    if (group == "*t" && param == 'R') dpi = static_cast<int>(value);
    else if (group == "*r" && param == 'S') width = static_cast<int>(value);
    else if (group == "*r" && param == 'T') height = static_cast<int>(value);
    else if (group == "*r" && param == 'F') presentation = static_cast<int>(value);
    else if (group == "*p" && param == 'X') cx = value;
    else if (group == "*p" && param == 'Y') cy = value;
    else if (group == "*v" && param == 'W' && c.data.size() >= 6) {
      mode = static_cast<uint8_t>(c.data[1]);
      indexBits = static_cast<uint8_t>(c.data[2]);
      directBits = static_cast<uint8_t>(c.data[3]) + static_cast<uint8_t>(c.data[4]) + static_cast<uint8_t>(c.data[5]);
    } else if (group == "*v" && param == 'A') ra = static_cast<int>(value);
    else if (group == "*v" && param == 'B') ga = static_cast<int>(value);
    else if (group == "*v" && param == 'C') ba = static_cast<int>(value);
    else if (group == "*v" && param == 'I' && value >= 0 && value < 256)
      palette[static_cast<std::size_t>(value)] = {static_cast<uint8_t>(ra), static_cast<uint8_t>(ga),
                                                  static_cast<uint8_t>(ba)};
    else if (group == "*r" && param == 'A') {
      PCLRaster r;
      r.x = cx, r.y = cy, r.dpi = dpi, r.width = width, r.height = height, r.presentation0 = presentation == 0;
      r.rgb.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 255);
      out.push_back(r);
      inRaster = true;
      row = 0;
    } else if (group == "*b" && param == 'W' && inRaster) {
      PCLRaster& r = out.back();
      if (row >= r.height) continue;
      const auto* d = reinterpret_cast<const uint8_t*>(c.data.data());
      const int bits = mode == 3 ? directBits : mode == 1 ? indexBits : 1;
      for (int x = 0; x < r.width && static_cast<std::size_t>((x + 1) * bits) <= c.data.size() * 8; ++x) {
        uint8_t* px = &r.rgb[(static_cast<std::size_t>(row) * static_cast<std::size_t>(r.width) + static_cast<std::size_t>(x)) * 3];
        if (mode == 3 && bits == 24) {
          for (int k = 0; k < 3; ++k) px[k] = d[x * 3 + k];
          continue;
        }
        const int bit = x * bits;
        const int v = (d[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
        if (mode == 1) {
          for (int k = 0; k < 3; ++k) px[k] = palette[static_cast<std::size_t>(v)][static_cast<std::size_t>(k)];
        } else if (v == 1) {
          px[0] = px[1] = px[2] = 0;
        }
      }
      ++row;
    } else if (group == "*r" && (param == 'B' || param == 'C')) {
      inRaster = false;
    }
  }
  return out;
}
