/*
 * Checks a PCL XL byte stream and unpacks the images in it. CheckPCLXLStream walks the bytes tag
 * by tag: values wait until an attribute id binds them, attributes gather in a record until an
 * operator byte closes it, and embedded data joins the operator recorded last. Along the way it
 * tracks session, page, graphics state and stream definition nesting and collects every complaint
 * as text in the result's problems. DecodeXLImages runs afterwards on that result, replays the
 * recorded operators to rebuild pixel rows, and adds its own complaints to the same list.
 */
#include "printagent/drivers/tests/pclxl_stream_check.h"

#include <cstdio>
#include <map>
#include <set>

namespace {

std::string Hex(std::size_t v) {
  // The longest result, "0x" with sixteen digits and the closing null, takes 19 bytes, so a 64-bit
  // offset fits.
  char b[24];
  std::snprintf(b, sizeof b, "0x%zX", v);
  return b;
}

// Operators of protocol class 2.0 and 2.1.
const std::set<int>& Operators() {
  // The main loop treats a byte missing from this set, and not a tag it handles, as the end of
  // what it can parse. The entries all lie below 0xC0, where the value tags begin, so an operator
  // is never mistaken for a value.
  static const std::set<int> ops = {
      0x41, 0x42, 0x43, 0x44, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4F, 0x50, 0x51, 0x52, 0x53, 0x54,
      0x55, 0x56, 0x57, 0x58, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67,
      0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78,
      0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F, 0x80, 0x81, 0x84, 0x85, 0x86, 0x91, 0x92, 0x93, 0x94, 0x95,
      0x96, 0x97, 0x98, 0x99, 0x9B, 0x9D, 0x9E, 0x9F, 0xA0, 0xA1, 0xA2, 0xA3, 0xA8, 0xA9, 0xB0, 0xB1, 0xB2,
      0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9};
  return ops;
}

// The attributes an operator takes, from the feature reference's operator descriptions
// (attribute ids of its appendix), with those it cannot go without; operators not listed
// are not checked for their attributes.
struct OperatorAttributes {
  // Every id in required must be in allowed too; otherwise it would be reported both when it is
  // present and when it is missing.
  std::set<int> allowed;
  std::set<int> required;
};
const std::map<int, OperatorAttributes>& AttributeTable() {
  // An entry with two empty sets is not the same as no entry: EndSession with any attribute is a
  // problem, while an operator without an entry passes with whatever it carries.
  static const std::map<int, OperatorAttributes> table = {
      {0x41, {{0x86, 0x89, 0x8F}, {0x86, 0x89}}},                                    // BeginSession
      {0x42, {{}, {}}},                                                              // EndSession
      {0x43, {{0x24, 0x25, 0x26, 0x27, 0x28, 0x2F, 0x30, 0x34, 0x35, 0x36}, {}}},    // BeginPage
      {0x44, {{0x31}, {}}},                                                          // EndPage
      {0x48, {{0x82, 0x88}, {0x82, 0x88}}},                                          // OpenDataSource
      {0x49, {{}, {}}},                                                              // CloseDataSource
      {0x5B, {{0x8B}, {0x8B}}},                                                      // BeginStream
      {0x5C, {{0x8C}, {0x8C}}},                                                      // ReadStream
      {0x5D, {{}, {}}},                                                              // EndStream
      {0x5E, {{0x8B}, {0x8B}}},                                                      // ExecStream
      {0x60, {{}, {}}},                                                              // PopGS
      {0x61, {{}, {}}},                                                              // PushGS
      {0x63, {{0x04, 0x08, 0x09, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F}, {}}},                // SetBrushSource
      {0x64, {{0xA1}, {0xA1}}},                                                      // SetCharAngle
      {0x6A, {{0x02, 0x03, 0x06, 0x11, 0x12, 0x13, 0x14, 0x15}, {}}},                // SetColorSpace
      {0x6B, {{0x4C}, {0x4C}}},                                                      // SetCursor
      {0x6E, {{0x46}, {0x46}}},                                                      // SetFillMode
      {0x6F, {{0xA6, 0xA8, 0xAA}, {0xA6, 0xA8, 0xAA}}},                              // SetFont
      {0x70, {{0x43, 0x4A, 0x4E}, {}}},                                              // SetLineDash
      {0x75, {{0x2A}, {0x2A}}},                                                      // SetPageOrigin
      {0x76, {{0x29}, {0x29}}},                                                      // SetPageRotation
      {0x79, {{0x05, 0x08, 0x09, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F}, {}}},                // SetPenSource
      {0x7A, {{0x4B}, {0x4B}}},                                                      // SetPenWidth
      {0x7F, {{0x54}, {0x54}}},                                                      // SetClipMode
      {0x85, {{}, {}}},                                                              // NewPath
      {0x86, {{}, {}}},                                                              // PaintPath
      {0x91, {{0x42}, {0x42}}},                                                      // Rectangle
      {0x9B, {{0x45, 0x4D, 0x50}, {}}},                                              // LinePath
      {0xA8, {{0xAB, 0xAF, 0xB0}, {0xAB}}},                                          // Text
      {0xB0, {{0x62, 0x64, 0x67, 0x6B, 0x6C}, {0x62, 0x64, 0x67, 0x6B, 0x6C}}},      // BeginImage
      {0xB1, {{0x63, 0x65, 0x6D, 0x6E, 0x6F}, {0x63, 0x65, 0x6D}}},                  // ReadImage
      {0xB2, {{}, {}}},                                                              // EndImage
  };
  return table;
}

// Problems of an operator's attributes: ids it does not take, ids it needs, and, for
// Text, spacing arrays of another length than its text.
void CheckAttributes(const XLOperatorRecord& r, std::size_t at, std::vector<std::string>& problems) {
  const auto found = AttributeTable().find(r.op);
  if (found == AttributeTable().end()) return;
  const std::string where = " of operator " + Hex(r.op) + " at " + Hex(at);
  // Repeated ids are each looked up on their own, so a disallowed id given twice is reported twice
  // and an allowed one given twice is not reported.
  for (uint8_t id : r.attributes)
    if (found->second.allowed.count(id) == 0) problems.push_back("attribute " + Hex(id) + where);
  // An attribute bound to an empty array still counts as present, since value() returns null only
  // when the id itself is missing.
  for (int id : found->second.required)
    if (r.value(static_cast<uint8_t>(id)) == nullptr) problems.push_back("no attribute " + Hex(static_cast<std::size_t>(id)) + where);
  // The sizes are element counts, not bytes: a text of 5 characters needs 5 spacing values,
  // whether these are stored in one, two or four bytes each. A Text without characters is skipped
  // here because the loop above has already reported it.
  if (r.op == 0xA8 && r.value(0xAB) != nullptr)
    for (uint8_t id : {uint8_t{0xAF}, uint8_t{0xB0}})
      if (const auto* v = r.value(id); v != nullptr && v->size() != r.value(0xAB)->size())
        problems.push_back("spacing of " + std::to_string(v->size()) + " for " + std::to_string(r.value(0xAB)->size()) +
                           " characters" + where);
}

// Operators followed by embedded data.
bool TakesData(int op) { return op == 0x50 || op == 0x53 || op == 0x5C || op == 0xB1 || op == 0xB4 || op == 0xB9; }

// Size of one element of a scalar type tag (0xC0-0xC5), 0 for others.
int ScalarSize(int tag) {
  // The 0 doubles as the answer to "is this a scalar tag?", which is how the main loop uses it
  // before reading a value.
  switch (tag) {
    case 0xC0: return 1;
    case 0xC1: case 0xC3: return 2;
    case 0xC2: case 0xC4: case 0xC5: return 4;
    default: return 0;
  }
}

// Real32 elements come through here as their raw 32 bits, unsigned, and are not converted to a
// number.
int64_t ReadLE(const uint8_t* p, int size, bool isSigned) {
  uint64_t v = 0;
  // Starting from the highest byte puts the first byte lowest: 0x2C 0x01 gives 0x01, then 0x012C,
  // which is 300.
  for (int k = size - 1; k >= 0; --k) v = (v << 8) | p[k];
  // Subtracting 2^bits extends the sign: the two bytes 0xFF 0xFF read as 65535, and 65535 - 65536
  // wraps to -1 after the cast. The size < 8 test keeps both shifts below the width of the 64-bit
  // type.
  if (isSigned && size < 8 && (v & (uint64_t{1} << (size * 8 - 1)))) v -= uint64_t{1} << (size * 8);
  return static_cast<int64_t>(v);
}
// Element types 0..5 of the tags' low nibble: ubyte, uint16, uint32, sint16, sint32, real32.
bool ElementSigned(int type) { return type == 3 || type == 4; }

}  // namespace

// Searches in stream order, so the first of several equal ids wins. The pointer refers into this
// record and lasts only as long as its values are left alone.
const std::vector<int64_t>* XLOperatorRecord::value(uint8_t id) const {
  for (std::size_t k = 0; k < attributes.size() && k < values.size(); ++k)
    if (attributes[k] == id) return &values[k];
  return nullptr;
}

// The operators are replayed in order with origin, angle, colour space and palette held as running
// state, because an image takes these from operators that came before it. The check is not const
// since problems found here are added to it.
std::vector<XLImage> DecodeXLImages(XLCheck& check) {
  std::vector<XLImage> images;
  int64_t ox = 0, oy = 0, angle = 0, space = 0;
  std::vector<int64_t> palette;
  // The fallback covers both a missing attribute and one bound to an empty array, so element 0 is
  // read only when it exists.
  auto first = [](const XLOperatorRecord& r, uint8_t id, int64_t fallback) {
    const std::vector<int64_t>* v = r.value(id);
    return v && !v->empty() ? (*v)[0] : fallback;
  };
  for (const XLOperatorRecord& r : check.operators) {
    switch (r.op) {
      case 0x75:
        // A value without exactly two elements leaves the previous origin in force.
        if (const auto* v = r.value(0x2A); v && v->size() == 2) ox = (*v)[0], oy = (*v)[1];
        break;
      case 0x76: angle = first(r, 0x29, 0); break;
      case 0x6A:
        space = first(r, 0x03, 0);
        // A colour space set without a palette clears the old one, so an image cannot pick up the
        // palette of an earlier colour space.
        palette = r.value(0x06) ? *r.value(0x06) : std::vector<int64_t>{};
        break;
      case 0xB0: {
        XLImage im;
        // The state is copied at BeginImage, so later origin, angle or palette changes affect only
        // the images that follow.
        im.originX = ox, im.originY = oy, im.angle = angle, im.colourSpace = space, im.palette = palette;
        im.colourDepth = first(r, 0x62, -1);
        im.colourMapping = first(r, 0x64, -1);
        im.sourceWidth = first(r, 0x6C, 0);
        im.sourceHeight = first(r, 0x6B, 0);
        if (const auto* v = r.value(0x67); v && v->size() == 2) im.destWidth = (*v)[0], im.destHeight = (*v)[1];
        images.push_back(im);
        break;
      }
      case 0xB1: {
        if (images.empty()) {
          check.problems.push_back("ReadImage without BeginImage");
          break;
        }
        // Successive blocks append to the newest image, which lets one picture arrive in several
        // ReadImage operators with its rows in stream order.
        XLImage& im = images.back();
        const int64_t height = first(r, 0x63, 0);
        // Depth 0 means 1 bit and depth 1 means 4 bits; every other value, including the -1 of a
        // missing attribute, is read as 8 bits.
        const int bits = im.colourDepth == 0 ? 1 : im.colourDepth == 1 ? 4 : 8;
        // Rows are padded to a multiple of 4 bytes: 10 pixels of 8 bits make 80 bits, (80 + 31) /
        // 32 = 3 words, so 12 bytes; 33 pixels of 1 bit take 8.
        const int64_t rowBytes = (im.sourceWidth * bits + 31) / 32 * 4;
        // Recorded before the block is checked, so a rejected block still shows up in blockHeights
        // although it adds no rows.
        im.blockHeights.push_back(height);
        // The exact size match keeps the pointer reads below within the data. Blocks whose
        // attribute 0x65 is not 0 are not unpacked but reported with the same message.
        if (first(r, 0x65, 0) != 0 || static_cast<int64_t>(r.data.size()) != height * rowBytes) {
          check.problems.push_back("ReadImage block of " + std::to_string(r.data.size()) + " bytes for " +
                                   std::to_string(height) + " rows");
          break;
        }
        for (int64_t row = 0; row < height; ++row) {
          const auto* p = reinterpret_cast<const uint8_t*>(r.data.data()) + row * rowBytes;
          std::vector<uint8_t> pixels;
          for (int64_t x = 0; x < im.sourceWidth; ++x) {
            const int64_t bit = x * bits;
            // The leftmost pixel sits in the highest bits. With 4 bits, pixel 1 starts at bit 4,
            // so byte 0 is shifted by 8 - 4 - 4 = 0 and masked with 15; with 1 bit, pixel 10 is
            // byte 1 shifted by 5.
            pixels.push_back(static_cast<uint8_t>((p[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1)));
          }
          im.rows.push_back(std::move(pixels));
        }
        break;
      }
      default: break;
    }
  }
  return images;
}

int XLCheck::count(uint8_t op) const {
  int n = 0;
  for (const XLOperatorRecord& r : operators) n += r.op == op;
  return n;
}

// Problems that leave the next tag's position known are recorded and parsing goes on; those that
// lose it, such as a cut-off value or an unknown byte, return at once, without the closing checks
// for open pages and sessions.
XLCheck CheckPCLXLStream(const std::string& bytes, bool requireHeader, const std::set<std::string>& resident) {
  XLCheck out;
  // Streams from earlier jobs count as defined from the start, so ExecStream accepts them.
  out.streams = resident;
  std::string lastName;  // the last ubyte array: a stream's name
  std::string defining;
  bool inStream = false;
  // The unsigned view matters: tags from 0x80 up would turn negative as plain char where char is
  // signed, and match none of the comparisons.
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  const std::size_t header = bytes.find(") HP-PCL XL;");
  if (header != std::string::npos) {
    const std::size_t lf = bytes.find('\n', header);
    if (lf == std::string::npos) {
      out.problems.push_back("stream header without its line end");
      return out;
    }
    // Parsing starts after the header's line end, and what precedes the header is not checked.
    // Without a header, and if none is required, it starts at byte 0.
    i = lf + 1;
  } else if (requireHeader) {
    out.problems.push_back("no little-endian binary stream header");
    return out;
  }
  int session = 0, page = 0, gs = 0;
  int pendingValues = 0;  // values not yet bound to an attribute id
  std::vector<int64_t> pending;  // the elements of the last value
  XLOperatorRecord current;
  int lastOp = -1;
  // Tests that k bytes remain from the current position and records the problem itself, so callers
  // only have to return. It must run before the bytes are read, and before i moves past them.
  auto need = [&](std::size_t k, const char* what) {
    if (i + k > n) {
      out.problems.push_back(std::string(what) + " at " + Hex(i) + " runs past the end");
      return false;
    }
    return true;
  };
  while (i < n) {
    const int t = b[i];
    if (t == 0x1B) {  // UEL back to PJL ends the binary stream
      if (bytes.compare(i, 9, "\x1b%-12345X") != 0) out.problems.push_back("ESC inside the XL stream at " + Hex(i));
      // Leaving the loop rather than returning lets the closing checks run, so a UEL in the middle
      // of a page is still reported.
      break;
    }
    if (t == 0x00 || (t >= 0x09 && t <= 0x0D) || t == 0x20) {
      ++i;
      continue;
    }
    if (ScalarSize(t) != 0) {
      if (!need(1 + ScalarSize(t), "value")) return out;
      // Replaces the previous value instead of adding to it; pendingValues is what remembers that
      // two values came in a row.
      pending = {ReadLE(b + i + 1, ScalarSize(t), ElementSigned(t - 0xC0))};
      i += 1 + ScalarSize(t);
      ++pendingValues;
      continue;
    }
    if (t >= 0xC8 && t <= 0xCD) {  // arrays: a length (ubyte or uint16), then elements
      static const int sizes[] = {1, 2, 4, 2, 4, 4};
      if (!need(2, "array")) return out;
      const int lt = b[i + 1];
      std::size_t count = 0;
      if (lt == 0xC0) {
        if (!need(3, "array length")) return out;
        count = b[i + 2];
        // Moves past the array tag, the length's tag and the length itself, so that i stands on
        // the first element for the checks and reads below.
        i += 3;
      } else if (lt == 0xC1) {
        if (!need(4, "array length")) return out;
        count = static_cast<std::size_t>(b[i + 2] | (b[i + 3] << 8));
        i += 4;
      } else {
        out.problems.push_back("array length of type " + Hex(static_cast<std::size_t>(lt)) + " at " + Hex(i));
        return out;
      }
      const std::size_t bytesNeeded = count * static_cast<std::size_t>(sizes[t - 0xC8]);
      if (!need(bytesNeeded, "array elements")) return out;
      pending.clear();
      for (std::size_t e = 0; e < count; ++e)
        pending.push_back(ReadLE(b + i + e * static_cast<std::size_t>(sizes[t - 0xC8]), sizes[t - 0xC8],
                                 ElementSigned(t - 0xC8)));
      // Kept apart from pending, which is emptied once the attribute id arrives, while the name is
      // needed only when the operator follows.
      if (t == 0xC8) lastName = bytes.substr(i, bytesNeeded);
      i += bytesNeeded;
      ++pendingValues;
      continue;
    }
    if ((t >= 0xD0 && t <= 0xD5) || (t >= 0xE0 && t <= 0xE5)) {
      static const int sizes[] = {1, 2, 4, 2, 4, 4};
      const int pairs = t >= 0xE0 ? 4 : 2;
      // One tag byte plus the elements, whose size the low nibble picks: 0xD3 takes 1 + 2 * 2 = 5
      // bytes, 0xE1 takes 1 + 4 * 2 = 9.
      const std::size_t k = 1 + static_cast<std::size_t>(pairs * sizes[(t & 0x0F)]);
      if (!need(k, "pair")) return out;
      pending.clear();
      for (int e = 0; e < pairs; ++e)
        pending.push_back(ReadLE(b + i + 1 + e * sizes[t & 0x0F], sizes[t & 0x0F], ElementSigned(t & 0x0F)));
      i += k;
      ++pendingValues;
      continue;
    }
    if (t == 0xF8 || t == 0xF9) {
      if (!need(t == 0xF8 ? 2 : 3, "attribute id")) return out;
      if (pendingValues != 1)
        out.problems.push_back("attribute id at " + Hex(i) + " after " + std::to_string(pendingValues) + " values");
      current.attributes.push_back(b[i + 1]);
      // Pushed together with the id, so attributes and values stay parallel, as value() relies on.
      // After two values without an id between them only the last is stored.
      current.values.push_back(pending);
      pending.clear();
      pendingValues = 0;
      i += t == 0xF8 ? 2 : 3;
      continue;
    }
    if (t == 0xFA || t == 0xFB) {
      if (!TakesData(lastOp)) out.problems.push_back("embedded data at " + Hex(i) + " after no data operator");
      std::size_t len = 0;
      if (t == 0xFA) {
        if (!need(5, "embedded data length")) return out;
        len = static_cast<std::size_t>(b[i + 1]) | (static_cast<std::size_t>(b[i + 2]) << 8) |
              (static_cast<std::size_t>(b[i + 3]) << 16) | (static_cast<std::size_t>(b[i + 4]) << 24);
        i += 5;
      } else {
        if (!need(2, "embedded data length")) return out;
        len = b[i + 1];
        i += 2;
      }
      if (!need(len, "embedded data")) return out;
      // The operator was recorded when its byte was read, so its data is added afterwards. Data
      // ahead of any operator has no record to go to and is only skipped.
      if (!out.operators.empty()) out.operators.back().data.assign(bytes, i, len);
      i += len;
      // One operator takes one data block: a second block directly after it finds no data operator
      // and is reported.
      lastOp = -1;
      continue;
    }
    if (Operators().count(t) == 0) {
      out.problems.push_back("unknown byte " + Hex(static_cast<std::size_t>(t)) + " at " + Hex(i));
      // The length of an unknown item cannot be told, so there is no place to resume from.
      return out;
    }
    if (pendingValues != 0) out.problems.push_back("value without an attribute id before operator at " + Hex(i));
    // Cleared after reporting, so a stray value is charged to this operator and not to the next
    // one's first attribute.
    pendingValues = 0;
    current.op = static_cast<uint8_t>(t);
    // Runs while i still points at the operator byte, so the offset in its messages is the
    // operator's own.
    CheckAttributes(current, i, out.problems);
    out.operators.push_back(current);
    current = XLOperatorRecord{};
    lastOp = t;
    switch (t) {
      case 0x41: ++session; break;
      case 0x42:
        if (session <= 0) out.problems.push_back("EndSession without BeginSession at " + Hex(i));
        if (page != 0) out.problems.push_back("EndSession inside a page at " + Hex(i));
        --session;
        break;
      case 0x43:
        if (session <= 0) out.problems.push_back("BeginPage outside a session at " + Hex(i));
        if (page != 0) out.problems.push_back("BeginPage inside a page at " + Hex(i));
        page = 1;
        // Each page starts with a fresh count, so pushes left open on one page are reported at its
        // EndPage and do not disturb the next.
        gs = 0;
        break;
      case 0x44:
        if (page != 1) out.problems.push_back("EndPage outside a page at " + Hex(i));
        if (gs != 0) out.problems.push_back("EndPage with graphics states still pushed at " + Hex(i));
        page = 0;
        break;
      case 0x5B:
        if (inStream) out.problems.push_back("BeginStream inside a stream definition at " + Hex(i));
        inStream = true;
        // The name is copied because another ubyte array before EndStream would overwrite
        // lastName.
        defining = lastName;
        break;
      case 0x5C:
        if (!inStream) out.problems.push_back("ReadStream outside a stream definition at " + Hex(i));
        break;
      case 0x5D:
        if (!inStream) out.problems.push_back("EndStream without BeginStream at " + Hex(i));
        inStream = false;
        // The name becomes known only here, so running a stream inside its own definition is
        // reported unless it was resident.
        out.streams.insert(defining);
        break;
      case 0x5E:
        if (out.streams.count(lastName) == 0)
          out.problems.push_back("stream " + lastName + " run before its definition at " + Hex(i));
        if (page == 0) out.problems.push_back("ExecStream outside a page at " + Hex(i));
        break;
      case 0x61: ++gs; break;
      case 0x60:
        if (gs <= 0) out.problems.push_back("PopGS without PushGS at " + Hex(i));
        --gs;
        break;
      // Operators below 0x60 without a case of their own, such as OpenDataSource, may stand
      // outside a page.
      default:
        // Drawing operators belong on a page.
        if ((t >= 0x60 && t <= 0xB9) && page == 0 && t != 0x5B && t != 0x5C && t != 0x5D)
          out.problems.push_back("operator " + Hex(static_cast<std::size_t>(t)) + " outside a page at " + Hex(i));
        break;
    }
    ++i;
  }
  // These catch what is still open when the input stops, whether at its last byte or at an ESC.
  if (pendingValues != 0) out.problems.push_back("values left at the end of the stream");
  if (page != 0) out.problems.push_back("the stream ends inside a page");
  if (session != 0) out.problems.push_back("the stream ends inside a session");
  return out;
}
