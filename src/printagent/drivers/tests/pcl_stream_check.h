// Test support: a checker of PCL 5 streams written from the published PCL 5 technical
// reference, sharing nothing with the drivers. It splits a stream into escape sequences
// and text and reports what a printer would misread: an ESC followed by a byte that
// starts no sequence, a command the reference's command tables do not have, a parameterized sequence without its terminating (upper-case)
// parameter character, a value field that is not a number, and binary data counts
// (the "W" commands, transparent print) that run past the bytes that follow. PJL lines
// after a universal exit are skipped up to the next ESC; a PJL FSDOWNLOAD takes exactly
// its SIZE bytes, which must end at a universal exit.
//
// Macros are followed as the printer keeps them: a call (ESC &f2X, 3X) of a macro that is
// neither defined earlier in the stream (ESC &f0X) nor resident before it, or that was
// deleted (ESC &f8X), is a problem.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

struct PCLCommand {
  std::string text;  // the sequence without ESC and without its data, e.g. "*p300x600Y"
  std::string data;  // the binary data a counted command carries
};

struct PCLCheck {
  std::vector<std::string> problems;
  std::vector<PCLCommand> commands;
  std::string text;  // the bytes outside escape sequences and PJL
  std::set<int> macros;  // the macros in the printer at the end
  int count(const std::string& prefix) const;
};

// resident: the macros the printer holds from earlier jobs.
PCLCheck CheckPCLStream(const std::string& bytes, const std::set<int>& resident = {});

// A raster graphic as the printer builds it: where it starts (the cursor at start
// raster, in the units of ESC*p), its resolution and its pixels as RGB triples, rows
// from the top. The raster width (ESC*r#S) and height (ESC*r#T) bound it; rows the
// stream did not send are white.
struct PCLRaster {
  long x = 0, y = 0;
  int dpi = 75;
  int width = 0, height = 0;
  bool presentation0 = false;  // ESC*r0F was in force
  std::vector<uint8_t> rgb;    // width x height x 3
};
// Decodes the raster graphics of a checked stream: ESC*t#R, ESC*r#S, ESC*r#T, ESC*r#F,
// ESC*p#X/#Y, ESC*v6W (pixel encoding by index or direct by pixel, uncompressed),
// ESC*v#A/#B/#C/#I palette entries, ESC*r#A, ESC*b#W rows and ESC*rB/C. Monochrome rows
// (no configuration) print 1 as black.
std::vector<PCLRaster> DecodePCLRasters(const PCLCheck& check);
