// Encapsulated PostScript placed on a PostScript page: the file's PostScript text is
// copied into the output between placement definitions, a call of BeginEPSF and a call
// of EndEPSF. Nothing is decoded.
//
// A plain EPS file opens with "%!PS-Adobe-n.n EPSF-n.n". A DOS EPS file opens with a
// binary header (numbers 32-bit little-endian):
//   OFFSET  SIZE  DESCRIPTION
//   0       4     magic C5 D0 D3 C6
//   4       4     offset of the PostScript section
//   8       4     length of the PostScript section
//   12      8     offset and length of the Windows metafile preview (not used)
//   20      8     offset and length of the TIFF preview (not used)
//   28      2     checksum (not used)
// The picture's size comes from its "%%BoundingBox: llx lly urx ury" comment (points);
// a box given as "(atend)" is looked for further on.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "printagent/drivers/driver_services.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/merge/datastream_steps.h"
#include "printagent/merge/jobstate.h"
#include "printagent/render/image_io.h"
#include "printagent/render/image_readers.h"
#include "printagent/render/image_row.h"

namespace {

constexpr std::size_t kChunk = 1024;
constexpr std::size_t kDosHeader = 30;
constexpr std::string_view kBoxPrefix = "%%BoundingBox: ";
constexpr std::string_view kAtEnd = "(atend)";

struct EPSDescriptor {
  const char* name = nullptr;
  ImageFile file;
  int kind = 0;  // 0 plain, 1 DOS binary header
  int64_t psOffset = 0;
  int64_t psLength = -1;  // -1 unlimited
  int64_t readSoFar = 0;  // bytes of the PostScript section read
  int llx = 0, lly = 0, urx = 0, ury = 0;
  int rotation = 0;
  double scale = 1.0;
  std::string text;  // the PostScript text read while looking for the box
};

// Reads up to n bytes of the PostScript section.
std::size_t ReadSection(EPSDescriptor& d, char* buffer, std::size_t n) {
  if (d.psLength >= 0) n = static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(n), d.psLength - d.readSoFar));
  const std::size_t got = d.file.Read(buffer, n);
  d.readSoFar += static_cast<int64_t>(got);
  return got;
}

// Parses the four numbers of a box line; false unless all four are there.
bool ParseBox(std::string_view line, EPSDescriptor& d) {
  int v[4];
  const char* p = line.data();
  const char* end = p + line.size();
  for (int& n : v) {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    if (p < end && *p == '+') ++p;
    const auto r = std::from_chars(p, end, n);
    if (r.ec != std::errc()) return false;
    p = r.ptr;
  }
  d.llx = v[0];
  d.lly = v[1];
  d.urx = v[2];
  d.ury = v[3];
  return true;
}

// Reads the binary header when there is one and the PostScript text up to the chunk
// that completes the box line. 0 or -129.
int EPSReadHeader(EPSDescriptor& d) {
  if (!d.file.Seek(0)) return -129;
  if (d.kind == 1) {
    uint8_t h[kDosHeader];
    if (!d.file.ReadAll(h, sizeof h)) return -129;
    d.psOffset = GetU32LE(h + 4);
    d.psLength = GetU32LE(h + 8);
    if (!d.file.Seek(d.psOffset)) return -129;
  }
  // Search from where the last search stopped; a prefix or a box line may straddle
  // two chunks, so a line is taken only when its end has been read.
  std::size_t searchFrom = 0;
  for (;;) {
    char chunk[kChunk];
    const std::size_t got = ReadSection(d, chunk, sizeof chunk);
    const bool more = got > 0;
    d.text.append(chunk, got);
    for (;;) {
      const std::size_t at = d.text.find(kBoxPrefix, searchFrom);
      if (at == std::string::npos) {
        searchFrom = d.text.size() > kBoxPrefix.size() ? d.text.size() - kBoxPrefix.size() : 0;
        break;
      }
      const std::size_t value = at + kBoxPrefix.size();
      const std::size_t eol = d.text.find_first_of("\r\n", value);
      if (eol == std::string::npos && more) {
        searchFrom = at;  // the rest of the line comes with the next chunk
        break;
      }
      const std::string_view line(d.text.data() + value, (eol == std::string::npos ? d.text.size() : eol) - value);
      if (line.substr(0, kAtEnd.size()) == kAtEnd) {
        searchFrom = value;
        continue;
      }
      return ParseBox(line, d) ? 0 : -129;
    }
    if (!more) return -129;
  }
}

bool Write(std::string_view s) { return WriteOutput(s.data(), s.size()) == 0; }

// A number with a fixed count of decimals, in the classic notation.
std::string Fixed(double v, int decimals) {
  char buffer[64];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
  return std::string(buffer, r.ptr);
}

int EPSWriteBegin(int x, int y, const EPSDescriptor& d) {
  std::string s;
  double v = 0, h = 0;
  bool offsets = true;
  switch (d.rotation) {
    case 0: v = (d.ury - d.lly) * d.scale; break;
    case 90:
      v = (d.urx - d.llx) * d.scale;
      h = (d.ury - d.lly) * d.scale;
      break;
    case 180: h = (d.urx - d.llx) * d.scale; break;
    case 270: break;
    default: offsets = false;
  }
  if (offsets) {
    s += "/eps_vertical_offset " + Fixed(v, 2) + " def\r\n";
    s += "/eps_horizontal_offset " + Fixed(h, 2) + " def\r\n";
  }
  s += "/eps_angle " + std::to_string(d.rotation) + " def\r\n";
  s += "/eps_scale_factor " + Fixed(d.scale, 3) + " def\r\n";
  s += "/eps_llx " + std::to_string(d.llx) + " def\r\n";
  s += "/eps_lly " + std::to_string(d.lly) + " def\r\n";
  s += std::to_string(x) + " un " + std::to_string(y) + " un neg moveto\r\n";
  s += "BeginEPSF\r\n";
  return Write(s) ? 1 : 0;
}

int EPSWriteBuffered(const EPSDescriptor& d) { return Write(d.text) ? 1 : 0; }

int EPSCopyBody(EPSDescriptor& d) {
  char piece[kChunk];
  for (;;) {
    if (d.psLength >= 0 && d.readSoFar >= d.psLength) return 1;
    const std::size_t got = ReadSection(d, piece, sizeof piece);
    if (got > 0 && !Write(std::string_view(piece, got))) return 0;
    if (got < sizeof piece) return 1;
  }
}

int EPSWriteEnd() { return Write("EndEPSF\r\n") ? 1 : 0; }

}  // namespace

int PrintEPS(const char* name, int x, int y, ImageRecord& record) {
  if (Job().OutputLanguage != kLangPostScript) {
    ImageReport(-383, name);
    return 0;
  }
  if (FormSteps().MoveToCurrentPosition() < 0) return 0;
  EPSDescriptor d;
  d.name = name;
  if (!d.file.Open(name)) {
    ImageReport(-127, name);
    return 0;
  }
  char head[23] = {};
  const std::size_t got = d.file.Read(head, sizeof head);
  if (got >= 19 && std::memcmp(head, "%!PS-Adobe", 10) == 0 && std::memcmp(head + 15, "EPSF", 4) == 0) {
    d.kind = 0;
  } else if (got >= 4 && std::memcmp(head, "\xC5\xD0\xD3\xC6", 4) == 0) {
    d.kind = 1;
  } else {
    ImageReport(-129, name);
    return 0;
  }
  if (EPSReadHeader(d) != 0) {
    ImageReport(-129, name);
    return 0;
  }
  d.rotation = record.rotation;
  if (record.boxWidth > 0 && record.boxHeight > 0 && d.urx > d.llx && d.ury > d.lly) {
    // Fit the box in both directions.
    const double r = Job().xdpi > 0 ? Job().xdpi : 300;
    const double sx = (record.boxWidth / r) / ((d.urx - d.llx) / 72.0);
    const double sy = (record.boxHeight / r) / ((d.ury - d.lly) / 72.0);
    d.scale = std::min(sx, sy);
  }
  const int ok = EPSWriteBegin(x, y, d) == 1 && EPSWriteBuffered(d) == 1 && EPSCopyBody(d) == 1 && EPSWriteEnd() == 1;
  return ok ? 1 : 0;
}
