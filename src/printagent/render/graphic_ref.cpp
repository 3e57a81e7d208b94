#include "printagent/render/graphic_ref.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>

#include "printagent/merge/jobstate.h"
#include "printagent/merge/substitute_vars.h"
#include "runtime/log.h"
#include "runtime/profile.h"
#include "runtime/strutil.h"

namespace {

// The image table grows this many entries at a time.
constexpr std::size_t kImageTableStep = 10;

double ReadReal(const std::string& text) {
  double v = 0;
  const char* p = text.c_str();
  if (*p == '+') ++p;
  std::from_chars(p, text.c_str() + text.size(), v);
  return v;
}

// A decimal number as atoi reads it, held to the int range.
int ReadInt(const std::string& text) {
  long v = std::strtol(text.c_str(), nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int>(v);
}

// Gamma times 1000, truncated and held to the int range.
int GammaTimes1000(double v) {
  const double g = v * 1000;
  if (!(g > INT32_MIN)) return INT32_MIN;
  if (g >= INT32_MAX) return INT32_MAX;
  return static_cast<int>(g);
}

}  // namespace

int ParseGraphicSpec(std::string_view text, GraphicSpec& spec) {
  spec = GraphicSpec{};
  if (text.empty()) {
    MsgReport(-230);
    return 0;
  }
  std::string copy(text);
  for (std::size_t i = 1; i < copy.size(); ++i)
    if (copy[i] == ',') copy[i] = ' ';
  std::size_t pos = 0;
  std::string token;
  if (!StrNextToken(copy, pos, token)) {
    MsgReport(-230);
    return 0;
  }
  TextHolder name = token;
  if (int r = SubstituteVars(name); r != 0) return r;
  spec.fileName = name.value_or(std::string());

  std::string keyword;
  while (StrNextToken(copy, pos, keyword)) {
    std::string value;
    const bool hasValue = StrNextToken(copy, pos, value);
    if (StrEqualNoCase(keyword, "resolution")) {
      if (!hasValue)
        MsgReport(-231);
      else
        spec.resolution = StrEqualNoCase(value, "default") ? 0 : ReadInt(value);
    } else if (StrEqualNoCase(keyword, "gamma")) {
      if (!hasValue) {
        MsgReport(-233);
      } else {
        spec.gamma = GammaTimes1000(ReadReal(value));
        if (spec.gamma < 0) MsgReportStr(-232, value.c_str());
      }
    } else if (StrEqualNoCase(keyword, "type")) {
      if (!hasValue)
        MsgReport(-376);
      else
        spec.type = value;
    } else {
      MsgReportStr(-234, keyword.c_str());
      return 0;
    }
  }
  return 1;
}

int EnsureImageTableRoom() {
  auto& table = Job().imageList;
  if (table.size() >= table.capacity()) table.reserve(table.capacity() + kImageTableStep);
  return 1;
}

int AddImageName(std::string_view name) {
  EnsureImageTableRoom();
  ImageListEntry entry;
  entry.name = std::string(name);
  Job().imageList.push_back(std::move(entry));
  return 1;
}

int FindImageName(std::string_view name) {
  const auto& table = Job().imageList;
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i].name && StrEqualNoCase(*table[i].name, name)) return static_cast<int>(i);
  return -1;
}

bool UseColourImageWriter(int kind) {
  const std::string force = ProfileGetString("Options", "ForceMonochrome", "NO");
  if (force.size() >= 3 && StrEqualNoCase(std::string_view(force).substr(0, 3), "YES")) return false;
  const JobState& j = Job();
  if (kind == 1 || kind == 7) {
    if (j.OutputLanguage == 0) return false;
  } else if (kind != 2 && kind != 3) {
    return false;
  }
  const int lang = j.OutputLanguage;
  return (j.deviceFlags & 128) != 0 || lang == 1 || lang == 98 || lang == 13 || lang == 20 || lang == 6;
}

void StoreWordLE(uint16_t value, uint8_t* buffer, std::size_t offset) {
  buffer[offset] = static_cast<uint8_t>(value & 0xFF);
  buffer[offset + 1] = static_cast<uint8_t>(value >> 8);
}
