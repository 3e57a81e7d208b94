// qvTextDispItem: one entry of a display line's flat item array: a character, space, tab,
// line feed, paragraph end, attribute change, stream position, embedded object, indent
// step or filler. Items own what their value points at by kind: an embedded object's
// connection is copied with the item, an attribute and a position are shared by
// reference count, a filler record is copied. A default-made item is a paragraph end.
#pragma once

#include <cstdint>

#include "lib/core/qvgeometry.h"
#include "lib/core/qvunitspan.h"

class qvGfxEnv;
class qvTextAttr;
class qvTextDispLineConnect;
class qvTextDispPosn;
class qvTextEmbed;
class qvTextEmbedConnect;
class qvTextLineMetrics;
class qvTextPosn;
class qvTextStream;
struct qvTextDrawContext;

class qvTextDispItem {
 public:
  enum Kind : int32_t {
    DispChar = 0,
    DispSpace = 1,
    DispLineFeed = 2,
    DispEmbed = 3,
    DispAttr = 4,
    DispPosn = 5,
    DispFiller = 6,
    DispTab = 7,
    DispIndent = 8,
    DispParaEnd = 9,
  };
  enum BreakCode : int32_t {
    BreakVisible = 0,
    BreakSpace = 1,
    BreakLineFeed = 2,
    BreakInvisible = 3,
    BreakTab = 4,
    BreakIndent = 5,
    BreakParaEnd = 6,
  };
  struct Filler {
    qvUnitSpan width;
    int32_t countsAsPosition;
  };

  qvTextDispItem() = default;
  // 9 a tab, 10 a line feed, 32 a space, anything else a character.
  explicit qvTextDispItem(unsigned short ch);
  explicit qvTextDispItem(const qvTextAttr* attr);
  explicit qvTextDispItem(const qvTextPosn& posn);
  qvTextDispItem(qvTextEmbed* object, qvTextDispLineConnect* line);
  static qvTextDispItem Indent(int32_t level);
  qvTextDispItem(const qvUnitSpan& width, int32_t countsAsPosition);
  qvTextDispItem(const qvTextDispItem& o) { Take(o); }
  qvTextDispItem& operator=(const qvTextDispItem& o);
  ~qvTextDispItem() { Release(); }

  Kind ItemKind() const { return kind_; }
  int BreakClass() const;
  unsigned short Char() const { return static_cast<unsigned short>(value_.code); }
  const qvTextAttr* Attr() const { return kind_ == DispAttr ? value_.attr : nullptr; }
  const qvTextDispPosn* Posn() const { return kind_ == DispPosn ? value_.posn : nullptr; }
  qvTextEmbedConnect* Embed() const { return kind_ == DispEmbed ? value_.embed : nullptr; }
  int32_t IndentLevel() const { return kind_ == DispIndent ? value_.level : 0; }
  const Filler* FillerRecord() const { return kind_ == DispFiller ? value_.filler : nullptr; }

  // The advance under attr (a shared span: copy it at once).
  const qvUnitSpan& Width(const qvTextAttr* attr) const;
  // Raises m by this item under attr (not null); firstLine drops a spacing larger than
  // the font size; with env, font metrics are rounded to its device units first.
  void AddMetrics(const qvTextAttr* attr, qvTextLineMetrics& m, int firstLine, qvGfxEnv* env) const;
  // Moves (stream, index) past this item; 0 when the item does not count as a position.
  int TrackPosition(qvTextStream*& stream, unsigned& index) const;
  void SetFillerWidth(const qvUnitSpan& w);
  void SetOffset(const qvUnitSpan& x);
  void AdjustPosition(qvGfxEnv* env, const qvCoordPair& offset) const;
  // Draws the item with its pen at x under attr (line coordinates).
  void Draw(const qvTextDrawContext& ctx, const qvTextAttr* attr, const qvUnitSpan& x) const;
  int Pick(const qvCoordPair& point, qvGfxEnv* env) const;

  bool operator==(const qvTextDispItem& o) const;
  bool operator!=(const qvTextDispItem& o) const { return !(*this == o); }

 private:
  void Take(const qvTextDispItem& o);
  void Release();

  Kind kind_ = DispParaEnd;
  union Value {
    uint32_t code;
    int32_t level;
    const qvTextAttr* attr;
    qvTextDispPosn* posn;
    qvTextEmbedConnect* embed;
    Filler* filler;
  } value_{0};
};

// The code shown for ch under attr: an invisible run shows its invisible character when
// that is enabled, else a blank; an optional hyphen (U+00AD) shows nothing (0), a
// non-breaking hyphen (U+2011) a hyphen.
unsigned short DisplayChar(unsigned short ch, const qvTextAttr* attr);
// The advance of ch as shown under attr: zero for code 0, the font's width with a font,
// else 0.1 inch (a shared span: copy it at once).
const qvUnitSpan& CharWidth(unsigned short ch, const qvTextAttr* attr);
