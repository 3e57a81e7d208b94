// Index keys and their order.
//
//   TYPE   VALUE                   4-BYTE KEY                 KEY ORDER  EQUAL KEYS
//   1, 3   signed 32-bit           the value                  signed     equal
//   2, 4   unsigned 32-bit         the value                  unsigned   equal
//   5      signed 16-bit           widened with sign          signed     equal
//   6      unsigned 16-bit         widened                    unsigned   equal
//   7      signed 8-bit            widened with sign          signed     equal
//   8      unsigned 8-bit          widened                    unsigned   equal
//   9      float                   the value                  as floats  equal
//   10     double                  the value as a float       as floats  the doubles
//   11     string                  GDBStringHash              unsigned   strings with case
//   12     string                  hash of the folded string  unsigned   strings without case
//   13     string                  0                          equal      strings with case
//   14     string                  0                          equal      strings without case
//   15     width bytes             0                          equal      the column's callback
//
// Strings are compared over at most the column width, as unsigned bytes, only A-Z folded.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "jobdb/byte_order.h"
#include "jobdb/gdb_internal.h"

namespace {

GDBCompareContext g_context;

unsigned char FoldKeyByte(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c; }

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

int StringCompare(const unsigned char* a, const unsigned char* b, std::int32_t width, bool fold) {
  for (std::int32_t i = 0; i < width; ++i) {
    unsigned char x = fold ? FoldKeyByte(a[i]) : a[i];
    unsigned char y = fold ? FoldKeyByte(b[i]) : b[i];
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) break;
  }
  return 0;
}

float KeyFloat(std::int32_t key) {
  float f;
  std::memcpy(&f, &key, sizeof f);
  return f;
}

using dbbytes::Load;

bool IsSigned(std::int32_t type) { return type == 1 || type == 3 || type == 5 || type == 7; }
bool IsFloat(std::int32_t type) { return type == 9 || type == 10; }

}  // namespace

GDBCompareContext& GDBContext() { return g_context; }

void GDBSetContext(GDBTable* t, int column, const void* value) { g_context = GDBCompareContext{t, column, value}; }

std::uint32_t GDBStringHash(const char* s, std::int32_t width, bool fold) {
  // Groups of four bytes, byte i of a group XORed in at bit 8 * i; between groups the hash
  // turns one bit left and takes its old bit 3 in at the bottom.
  std::uint32_t h = 0;
  std::int32_t n = 0;
  while ((width < 0 || n < width) && s[n] != '\0') ++n;
  for (std::int32_t i = 0; i < n; ++i) {
    if (i > 0 && i % 4 == 0) h = (h << 1) | ((h >> 3) & 1u);
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (fold) c = FoldKeyByte(c);
    h ^= static_cast<std::uint32_t>(c) << (8 * (i % 4));
  }
  return h;
}

bool GDBColumnKeyOf(std::int32_t type, const void* value, std::int32_t width, std::int32_t* key) {
  std::int32_t k = 0;
  switch (type) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 9:
      k = Load<std::int32_t>(value);
      break;
    case 5:
      k = Load<std::int16_t>(value);
      break;
    case 6:
      k = Load<std::uint16_t>(value);
      break;
    case 7:
      k = Load<signed char>(value);
      break;
    case 8:
      k = Load<unsigned char>(value);
      break;
    case 10: {
      double d = Load<double>(value);
      // Out of the float range the key saturates rather than overflow the conversion.
      float f = std::isnan(d) ? NAN : (d > FLT_MAX ? INFINITY : (d < -FLT_MAX ? -INFINITY : static_cast<float>(d)));
      std::memcpy(&k, &f, sizeof k);
      break;
    }
    case 11:
    case 12:
      k = static_cast<std::int32_t>(GDBStringHash(static_cast<const char*>(value), width, type == 12));
      break;
    case 13:
    case 14:
    case 15:
      k = 0;
      break;
    default:
      return false;
  }
  *key = k;
  return true;
}

bool GDBColumnKey(std::int32_t type, const void* value, std::int32_t* key) { return GDBColumnKeyOf(type, value, -1, key); }

// Values of equal keys (types 10 to 15): -1, 0, 1, or 2 when they cannot be ordered.
int GDBValueCompare(const GDBColumnDef& c, const void* a, const void* b) {
  auto* x = static_cast<const unsigned char*>(a);
  auto* y = static_cast<const unsigned char*>(b);
  switch (c.type) {
    case 10: {
      double p = Load<double>(a), q = Load<double>(b);
      return p < q ? -1 : (p > q ? 1 : 0);
    }
    case 11:
    case 13:
      return StringCompare(x, y, c.width, false);
    case 12:
    case 14:
      return StringCompare(x, y, c.width, true);
    case 15:
      return c.compare ? Sign(c.compare(a, b)) : 2;
    default:
      return 0;
  }
}

int GDBKeyCompare(std::int32_t keyA, std::int32_t keyB, std::int32_t rowA, std::int32_t rowB) {
  GDBTable* t = g_context.table;
  const GDBColumnDef& c = t->columns[g_context.column];
  if (IsFloat(c.type)) {
    float p = KeyFloat(keyA), q = KeyFloat(keyB);
    if (p < q) return -1;
    if (p > q) return 1;
  } else if (IsSigned(c.type)) {
    if (keyA != keyB) return keyA < keyB ? -1 : 1;
  } else if (keyA != keyB) {
    return static_cast<std::uint32_t>(keyA) < static_cast<std::uint32_t>(keyB) ? -1 : 1;
  }
  if (rowA != 0 && rowA == rowB) return 0;
  if (c.type < 10) return 0;
  // Row a 0: scratch row 1 already holds it. Row b 0: the search value.
  if (rowA != 0 && !GDBReadRow(t, rowA, t->row1.data())) return 2;
  const unsigned char* a = t->row1.data() + c.offset;
  const void* b;
  if (rowB != 0) {
    if (t->row2Holds != rowB) {
      t->row2Holds = 0;
      if (!GDBReadRow(t, rowB, t->row2.data())) return 2;
      t->row2Holds = rowB;
    }
    b = t->row2.data() + c.offset;
  } else {
    b = g_context.value;
    if (!b) return 2;
  }
  return GDBValueCompare(c, a, b);
}

int GDBIndexCompare(std::int32_t keyA, std::int32_t keyB, std::int32_t rowA, std::int32_t rowB) {
  int r = GDBKeyCompare(keyA, keyB, rowA, rowB);
  if (r != 0) return r;
  const GDBColumnDef& c = g_context.table->columns[g_context.column];
  if (c.flags & kGDBUnique) return 0;
  return rowA < rowB ? -1 : (rowA > rowB ? 1 : 0);
}
