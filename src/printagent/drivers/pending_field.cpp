// The pending field: a field's data lines collect here until the field's data ends, and
// in-line commands met on the way wait in the deferred-command buffer until the field
// is printed. Lines stay separate (line mode) for Reformat 1, 3, 5, 6 and 7, QR Code
// fields and PDF417 fields without PDF417Convert; otherwise they join as running text,
// where an empty line makes a paragraph break and a line beginning with a blank starts a
// new line. PDF417 and QR Code fields join their lines with PDF417EOL and QRCODEEOL.
//
// The deferred commands run from the front: a control command is executed; a text
// command, with the text behind it up to the next control command, is field text for
// the current field; plain text (left by an overflow) goes into the field on the next
// page.
#include <algorithm>
#include <new>
#include <string_view>

#include "printagent/drivers/driver_services.h"
#include "printagent/drivers/field_output.h"
#include "printagent/merge/groups_events.h"
#include "printagent/merge/itc_commands.h"
#include "printagent/merge/itc_control.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/page_flow.h"
#include "printagent/merge/string_pool.h"
#include "printagent/merge/substitute_vars.h"
#include "printagent/render/text_field.h"
#include "runtime/log.h"
#include "runtime/symset.h"

namespace fields {

namespace {

constexpr int kEventOverflow = 2;
constexpr int kEventFieldUsed = 7;
constexpr int kEventFieldExit = 9;
constexpr int kFieldUsedAgain = 7;

TextHolder& Pending() {
  static TextHolder value;
  return value;
}

const FormField* CurrentFormField() {
  const JobState& j = Job();
  if (j.curpage < 0 || static_cast<std::size_t>(j.curpage) >= j.formpages.size()) return nullptr;
  const auto& fs = j.formpages[static_cast<std::size_t>(j.curpage)].fields;
  if (j.curfield < 0 || static_cast<std::size_t>(j.curfield) >= fs.size()) return nullptr;
  return &fs[static_cast<std::size_t>(j.curfield)];
}

std::string CurrentName() {
  const FormField* f = CurrentFormField();
  const char* name = f && f->nameId > 0 ? StrPoolGet(f->nameId) : nullptr;
  return name ? name : "";
}

// The barcode type of the current field's font; 0 for a text font.
int BarcodeType() {
  const FormField* f = CurrentFormField();
  const auto& fonts = Job().regularFonts;
  if (!f || f->font < 0 || static_cast<std::size_t>(f->font) >= fonts.size()) return 0;
  const auto& params = fonts[static_cast<std::size_t>(f->font)].barcodeParams;
  return params ? (*params)[1] : 0;
}

bool IsGraphicField() {
  const JobState& j = Job();
  if (j.curpage < 0 || static_cast<std::size_t>(j.curpage) >= j.formpages.size()) return false;
  const auto& d = j.formpages[static_cast<std::size_t>(j.curpage)].details;
  return j.curfield >= 0 && static_cast<std::size_t>(j.curfield) < d.size() &&
         d[static_cast<std::size_t>(j.curfield)].values[2] == 5;
}

bool IsPDF417(int type) { return type == 21 || type == 25; }

std::string Separator() {
  const MergeOptions& a = Job().active;
  const int type = BarcodeType();
  if (IsPDF417(type)) return a.PDF417EOL && !a.PDF417EOL->empty() ? *a.PDF417EOL : "\n";
  if (type == 91) return a.QRCODEEOL && !a.QRCODEEOL->empty() ? *a.QRCODEEOL : "\n";
  return "\n";
}

bool LineMode() {
  const MergeOptions& a = Job().active;
  const int type = BarcodeType();
  if (type == 91) return true;
  if (IsPDF417(type) && a.PDF417Convert != 1) return true;
  const int r = a.reformat;
  return r == 1 || r == 3 || r == 5 || r == 6 || r == 7;
}

// True when the line's first character and the value's last are both wide characters.
// The line is looked at first, and the value's last character found by a walk from its
// start only in a set whose characters differ in length: a value of many lines is asked
// this once a line, and a walk each time made a long value take the square of its length.
bool JoinsWithoutSpace(const std::string& value, const std::string& line) {
  if (value.empty() || line.empty()) return false;
  const SymSetId set = Job().active.fieldsymbolset < 0 ? 0 : Job().active.fieldsymbolset;
  if (!SymSetIsWideChar(line, set)) return false;
  if (!SymSetIsMultiByte(set)) return SymSetIsWideChar(std::string_view(value).substr(value.size() - 1), set);
  std::size_t last = 0;
  for (std::size_t p = 0; p < value.size();) {
    last = p;
    p += static_cast<std::size_t>(std::max(1, SymSetCharLen(set, static_cast<unsigned char>(value[p]))));
  }
  return SymSetIsWideChar(line, set) && SymSetIsWideChar(std::string_view(value).substr(last), set);
}

// True when, with in-line text commands on, the value ends with the new-line command (the
// prefix, "n" and its terminator; a doubled prefix is a printed one): the line it ends is
// over, so the next data line starts a line without the separator (line mode) or the blank
// (text mode) that would otherwise follow it. A rich value's paragraph end is this command
// and the end of its data line.
bool EndsWithNewLineCommand(const std::string& value) {
  const MergeOptions& a = Job().active;
  if (a.ITCReformat != 1 || a.ITCPrefixChar == 0 || value.size() < 3) return false;
  const std::size_t n = value.size();
  if (value[n - 1] != '.' || (value[n - 2] != 'n' && value[n - 2] != 'N')) return false;
  std::size_t prefixes = 0;
  while (prefixes + 2 < n && value[n - 3 - prefixes] == a.ITCPrefixChar) ++prefixes;
  return prefixes % 2 == 1;
}

int AppendFieldDataLine(const std::string& line) {
  TextHolder& pending = Pending();
  const std::string sep = Separator();
  try {
    if (!pending) {
      pending = line;
      if (LineMode() && !EndsWithNewLineCommand(line)) *pending += sep;
      return 0;
    }
    std::string& v = *pending;
    v.reserve(v.size() + line.size() + 2 * sep.size() + 4);
    if (LineMode()) {
      v += line;
      if (!EndsWithNewLineCommand(line)) v += sep;
      return 0;
    }
    const bool endsLF = (!v.empty() && v.back() == '\n') || EndsWithNewLineCommand(v);
    if ((line.empty() || line[0] == ' ') && !endsLF) v += sep;
    if (line.empty()) v += sep;
    if (!(!v.empty() && v.back() == '\n') && !EndsWithNewLineCommand(v) && !JoinsWithoutSpace(v, line)) v += ' ';
    v += line;
  } catch (const std::bad_alloc&) {
    MsgReport(-4);
    return -4;
  }
  return 0;
}

// The bytes of field text at the front of a deferred text: text commands, doubled
// prefixes and plain characters up to the first control command (at least one byte).
// visible tells whether any of it shows on the page: a character, or a command that
// stands for characters (tab, new line, u+, pic).
std::size_t FieldTextLength(std::string_view text, bool& visible) {
  const char prefix = ItcPrefix();
  visible = false;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == prefix) {
      ITCCommand c;
      const int code = ITCParseCommand(text, i, c);
      if (code > kItcDoublePrefix) {
        if (c.control) break;
        if (c.whitespace > 0 || code == kItcPic) visible = true;
        i += std::max<std::size_t>(1, c.Total());
        continue;
      }
      if (code == kItcDoublePrefix) {
        visible = true;
        i += 2;
        continue;
      }
    }
    visible = true;
    i += ItcCharLen(text, i);
  }
  return std::max<std::size_t>(1, std::min(i, text.size()));
}

// Takes the first n bytes of the deferred text; when that empties it, the deferred text
// and the events queued with it are done.
std::string TakeDeferred(std::size_t n) {
  JobState& j = Job();
  std::string& text = *j.deferredText;
  std::string taken = text.substr(0, n);
  text.erase(0, n);
  if (text.empty()) {
    j.deferredText.reset();
    FreeEventRunList();
  }
  return taken;
}

}  // namespace

void ResetPendingField() { Pending().reset(); }
const TextHolder& PendingFieldValue() { return Pending(); }

int AddFieldDataLines(const char* text) {
  TextHolder copy;
  try {
    copy = std::string(text ? text : "");
  } catch (const std::bad_alloc&) {
    MsgReport(-4);
    return -4;
  }
  if (int r = SubstituteVars(copy); r != 0) return r;
  const std::string& v = copy.value_or("");
  std::size_t start = 0;
  for (std::size_t p = 0; p <= v.size(); ++p) {
    if (p < v.size() && v[p] != '\r' && v[p] != '\n') continue;
    if (int r = AppendFieldDataLine(v.substr(start, p - start)); r != 0) return r;
    if (p == v.size()) break;
    // CR LF and LF CR are one break; two equal breaks leave an empty line between them.
    if (p + 1 < v.size() && (v[p + 1] == '\r' || v[p + 1] == '\n') && v[p + 1] != v[p]) ++p;
    start = p + 1;
  }
  return 0;
}

int FillPendingField(TextHolder& text, std::size_t* bufferSize, int& lines) {
  lines = 0;
  if (!text || text->empty()) return 0;
  // The text is substituted already: data lines as they were added, event actions as they
  // ran, overflow as it was first printed. Scanning it again would expand references that
  // a variable's value or the data hold as text.
  if (int r = ITCExpandPicCommands(text); r != 0) return r;
  JobState& j = Job();
  const int type = BarcodeType();
  for (;;) {
    if (!text || text->empty()) return 0;
    std::string& v = *text;
    if ((IsPDF417(type) && j.active.PDF417Convert != 1) || type == 91) {
      const std::string sep = Separator();
      if (v.size() >= sep.size() && v.compare(v.size() - sep.size(), sep.size(), sep) == 0)
        v.resize(v.size() - sep.size());
    } else if (j.active.reformat != 2 && j.active.reformat != 4 && !v.empty() && v.back() == '\n') {
      v.pop_back();
    }
    ClearTextFieldOverflow();
    TextFieldRestCarriedOver(j.active.reformat == 4 && type == 0 && !IsGraphicField());
    int r = OutputCurrentFieldValue(text, bufferSize, true);
    TextFieldRestCarriedOver(false);
    if (r >= 0) {
      j.fieldlines = r != 0 ? r : 1;
      lines += r;
      r = 0;
    }
    // Barcodes and graphics do not overflow.
    if (type != 0 || IsGraphicField()) {
      text.reset();
      return r;
    }
    // What did not fit, as the field output walked it: its offsets count in that text,
    // not in the value handed over, whose in-line commands are still in it.
    const OverflowPosition& overflow = TextFieldOverflow();
    if (overflow.rest.empty() || overflow.handled) {
      text.reset();
      return r;
    }
    std::string rest = overflow.rest;
    *text = rest;
    const std::string name = CurrentName();
    if (j.active.reformat != 4 && j.active.reformat != 6) {
      FireEvent(kEventOverflow, name.c_str(), rest.c_str());
      return r;
    }
    if (FireEvent(kEventOverflow, name.c_str(), rest.c_str()) || FireEvent(kEventFieldExit, name.c_str(), nullptr)) {
      // An action took the rest: the field is full here, and no page flow names it.
      if (j.active.reformat == 4) MsgReportStr(-165, name.c_str());
      return r;
    }
    j.fieldlines = 9999;
    if (int o = OverflowToNextPage(); o < 0) return o;
    StartTextFieldPieces();
  }
}

int FillPendingField(TextHolder& text, std::size_t* bufferSize) {
  int lines = 0;
  return FillPendingField(text, bufferSize, lines);
}

int OutputFieldData(TextHolder& text, int flag) {
  (void)flag;
  return FillPendingField(text, nullptr);
}

int RunDeferredCommands() {
  JobState& j = Job();
  while (j.deferredText && !j.deferredText->empty()) {
    std::string& text = *j.deferredText;
    ITCCommand command;
    const int code = ITCParseCommand(text, 0, command);
    if (code <= kItcDoublePrefix) {
      // Plain text after a control command that ran between the pieces of a field goes on
      // below them, where the field's depth holds it (the field output leaves out or
      // carries on what does not fit). Other plain text, left by a field overflow, goes
      // into the same field on the next page.
      if (!TextFieldPiecesGoOn()) {
        const int r = OverflowToNextPage();
        if (r == -22) return -22;
        if (r == kFieldUsedAgain && FireEvent(kEventFieldUsed, CurrentName().c_str(), text.c_str())) continue;
        StartTextFieldPieces();
      }
      TextHolder taken = std::move(j.deferredText);
      j.deferredText.reset();
      FreeEventRunList();
      if (int f = FillPendingField(taken, nullptr); f < 0) return f;
      continue;
    }
    if (!command.control) {
      // A text command (an attribute, a character, pic) with the text that follows it,
      // as event and group actions queue them: field text for the current field, on
      // the line it is at. Attributes with no text to act on print nothing (no empty
      // field, no barcode of the command). The control commands behind stay queued.
      bool visible = false;
      TextHolder taken = TakeDeferred(FieldTextLength(text, visible));
      if (visible)
        if (int f = FillPendingField(taken, nullptr); f < 0) return f;
      continue;
    }
    if (ITCIsLayoutCommand(text, 0) && CurrentFormField() && FireEvent(kEventFieldExit, CurrentName().c_str(), nullptr))
      continue;
    // Every command takes at least its prefix, so the loop always moves on.
    const std::string copied = TakeDeferred(std::max<std::size_t>(1, std::min(command.Total(), text.size())));
    ITCCommand again;
    ITCParseCommand(copied, 0, again);
    if (int r = ITCExecuteControl(copied, again); r != 0) return r;
  }
  return 0;
}

int FlushPendingField() {
  // Asked for every field, nearly always with nothing deferred and nothing pending: then
  // the way below would only forget an empty value, which is done here.
  const JobState& j = Job();
  TextHolder& pending = Pending();
  if ((!j.deferredText || j.deferredText->empty()) && (!pending || pending->empty())) {
    pending.reset();
    return 0;
  }
  // The pieces the flush prints into a field go one below the other; what is printed
  // outside a flush starts at its field's top.
  struct Pieces {
    Pieces() { TextFieldPieces(true); }
    ~Pieces() { TextFieldPieces(false); }
    Pieces(const Pieces&) = delete;
    Pieces& operator=(const Pieces&) = delete;
  } pieces;
  if (int r = RunDeferredCommands(); r != 0) return r;
  int lines = 0;
  TextHolder value = std::move(Pending());
  Pending().reset();
  int r = FillPendingField(value, nullptr, lines);
  if (r < 0) return r;
  while (Job().deferredText && !Job().deferredText->empty())
    if (int d = RunDeferredCommands(); d != 0) return d;
  return lines;
}

}  // namespace fields
