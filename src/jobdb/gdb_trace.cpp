// The GDB trace file: one line per table, row, index and query operation, flushed as it
// is written. Values are written by column type:
//
//   TYPE        FORMAT
//   (no value)  <NULL>
//   1 / 2       %ld / %lu
//   3 / 4       %d / %u
//   5, 6        nothing
//   7, 8        %d of the character
//   9 / 10      %10g / %20g
//   11 to 14    the string in double quotes, at most width characters, inner quotes doubled
//   15          "(" each byte as %2X, separated by "," ")"
#include <cstdio>
#include <cstring>

#include "jobdb/byte_order.h"
#include "jobdb/gdb_internal.h"
#include "port/file.h"
#include "runtime/profile.h"

namespace {

port::File g_trace;
int g_suspended = 0;

using dbbytes::Load;

std::string Format(const char* fmt, double v) {
  char b[64];
  std::snprintf(b, sizeof b, fmt, v);
  return b;
}

}  // namespace

bool GDBTraceOpen(const char* name) {
  GDBTraceClose();
  if (!name || !*name) return false;
  g_trace = port::File::Open(name, "w");
  return static_cast<bool>(g_trace);
}

void GDBTraceClose() {
  if (g_trace) g_trace.Close();
}

bool GDBTraceIsOn() { return static_cast<bool>(g_trace) && g_suspended == 0; }

void GDBTraceSuspend(bool suspended) { g_suspended += suspended ? 1 : -1; }
bool GDBTraceSuspended() { return g_suspended > 0; }

void GDBTraceFromProfile() {
  if (g_trace) return;
  std::string name = ProfileGetString("Debug", "GDBTraceFile", "", 256);
  if (!name.empty()) GDBTraceOpen(name.c_str());
}

void GDBTraceLine(const std::string& line) {
  if (!GDBTraceIsOn()) return;
  g_trace.Write(line);
  std::fflush(g_trace.get());
}

std::string GDBTraceValue(const GDBColumnDef& c, const void* value) {
  if (!value) return "<NULL>";
  switch (c.type) {
    case 1:
    case 3:
      return std::to_string(Load<std::int32_t>(value));
    case 2:
    case 4:
      return std::to_string(Load<std::uint32_t>(value));
    case 7:
      return std::to_string(static_cast<int>(Load<signed char>(value)));
    case 8:
      return std::to_string(static_cast<int>(Load<unsigned char>(value)));
    case 9:
      return Format("%10g", static_cast<double>(Load<float>(value)));
    case 10:
      return Format("%20g", Load<double>(value));
    case 11:
    case 12:
    case 13:
    case 14: {
      const char* s = static_cast<const char*>(value);
      std::string out = "\"";
      for (std::int32_t i = 0; i < c.width && s[i] != '\0'; ++i) {
        if (s[i] == '"') out += '"';
        out += s[i];
      }
      return out + "\"";
    }
    case 15: {
      std::string out = "(";
      const unsigned char* b = static_cast<const unsigned char*>(value);
      for (std::int32_t i = 0; i < c.width; ++i) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%2X", b[i]);
        if (i > 0) out += ',';
        out += hex;
      }
      return out + ")";
    }
    default:
      return "";
  }
}

void GDBTraceColumns(const GDBTable* t, const unsigned char* row) {
  if (!GDBTraceIsOn()) return;
  for (int i = 0; i < t->columnCount; ++i) {
    const GDBColumnDef& c = t->columns[i];
    GDBTraceLine("Column " + std::string(c.name) + " " + GDBTraceValue(c, row + c.offset) + "\n");
  }
}
