// Field output: the value of the current field through its field format (a Group
// variable "<field>!Format"), variable substitution and its picture, then by kind and
// language: the stored-field data of the ZPL and EPL stored modes, a graphic, a text
// field or a barcode, wrapped in FieldText or FieldBarcode elements for XML output.
#include "printagent/drivers/field_output.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <new>
#include <string_view>
#include <utility>

#include "printagent/drivers/driver_services.h"
#include "printagent/drivers/label_fields.h"
#include "printagent/drivers/xml_fields.h"
#include "printagent/merge/datastream_steps.h"
#include "printagent/merge/itc_commands.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/string_pool.h"
#include "printagent/merge/substitute_vars.h"
#include "printagent/merge/variables.h"
#include "printagent/render/barcode_field.h"
#include "printagent/render/field_pictures.h"
#include "printagent/render/graphic_ref.h"
#include "printagent/render/image_row.h"
#include "printagent/render/text_field.h"
#include "runtime/log.h"

namespace fields {

namespace {

constexpr int kGraphicContent = 5;

struct DropFormat {
  bool read = false;
  bool yes = false;
};
DropFormat& DropFormatResult() {
  static DropFormat d;
  return d;
}

const char* FieldName(const FormField& f) {
  const char* name = f.nameId > 0 ? StrPoolGet(f.nameId) : nullptr;
  return name ? name : "";
}

bool CStrEqualNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

const FontDef* FontOf(const FormField& f) {
  const auto& fonts = Job().regularFonts;
  if (f.font < 0 || static_cast<std::size_t>(f.font) >= fonts.size()) return nullptr;
  return &fonts[static_cast<std::size_t>(f.font)];
}

// Micro-inches in dots, rounded as the page offsets are, for the last offset and
// resolution asked (the same for nearly every field of a job).
class OffsetDots {
 public:
  int Of(int microInches, int dpi) {
    if (microInches != micro_ || dpi != dpi_) {
      micro_ = microInches;
      dpi_ = dpi;
      dots_ = static_cast<int>(std::trunc(microInches * 0.000001 * dpi + 0.5));
    }
    return dots_;
  }

 private:
  int micro_ = 0;
  int dpi_ = 0;
  int dots_ = 0;  // as 0 micro-inches at 0 dots an inch give it
};
OffsetDots g_xOffsetDots;
OffsetDots g_yOffsetDots;

// The value holder of OutputCurrentField, kept from one field to the next so that its
// room is kept too; a field printed while one is printed gets a holder of its own.
constexpr std::size_t kKeptHolderRoom = 4096;
struct KeptHolder {
  TextHolder holder;
  bool inUse = false;
};
KeptHolder g_keptHolder;

// Mode O with in-line commands: the line that text cut short by a control command left
// open (its field, as the page was begun, and the line). The text behind the command goes
// on there when it begins with the line end that ends that line: an enhanced rich value's
// paragraph end is a group command whose action is that line end.
struct OpenLine {
  int pagesBegun = -1, page = -1, field = -1, line = 0;
  bool Of(int pagesBegun_, int page_, int field_) const {
    return pagesBegun >= 0 && pagesBegun == pagesBegun_ && page == page_ && field == field_;
  }
};
OpenLine g_openLine;

}  // namespace

void ResetFieldOutputState() { DropFormatResult() = DropFormat{}; }

int FieldOccurrence(int pageIndex, int fieldIndex) {
  const JobState& j = Job();
  if (pageIndex < 0 || static_cast<std::size_t>(pageIndex) >= j.formpages.size()) return 1;
  const auto& fieldsOfPage = j.formpages[static_cast<std::size_t>(pageIndex)].fields;
  if (fieldIndex < 0 || static_cast<std::size_t>(fieldIndex) >= fieldsOfPage.size()) return 1;
  const char* name = FieldName(fieldsOfPage[static_cast<std::size_t>(fieldIndex)]);
  int occurrence = 1;
  for (int i = 0; i < fieldIndex; ++i)
    if (CStrEqualNoCase(FieldName(fieldsOfPage[static_cast<std::size_t>(i)]), name)) ++occurrence;
  return occurrence;
}

namespace {

// ApplyFieldFormat for the current field, found by the caller.
int ApplyFormatOf(const FormField& field, std::string& value) {
  const bool trace = Job().active.eventtrace < 50;
  // No Group variable, no format (the trace still names the one looked for).
  if (!trace && VarScopeCount(kScopeGroup) == 0) return 1;
  // Asked for every field drawn: the name is made in room kept from the field before.
  static std::string variable;
  variable.assign(FieldName(field));
  variable += "!Format";
  if (trace) MsgReportStr(-201, variable.c_str());
  std::string format;
  if (GetStoredVar(kScopeGroup, variable, format) != 0) return 1;
  if (trace) MsgReportStr(-202, variable.c_str());
  SetGlobalVar("_$_", value.c_str());
  if (trace) MsgReportStr(-202, format.c_str());
  value = format;
  return 0;
}

}  // namespace

int ApplyFieldFormat(std::string& value) {
  const FormPage* page = CurrentFormPage();
  const int f = Job().curfield;
  if (!page || f < 0 || static_cast<std::size_t>(f) >= page->fields.size()) return 1;
  return ApplyFormatOf(page->fields[static_cast<std::size_t>(f)], value);
}

namespace {

// OutputFieldLines for the current field fi of page, found by the caller.
int FieldLines(FormPage* page, int fi, TextHolder& value, std::size_t* bufferSize, bool substituted, bool scratch) {
  JobState& j = Job();
  const FormField& field = page->fields[static_cast<std::size_t>(fi)];
  const FieldDetail* detail =
      static_cast<std::size_t>(fi) < page->details.size() ? &page->details[static_cast<std::size_t>(fi)] : nullptr;
  const bool graphic = detail && detail->values[2] == kGraphicContent;
  if (field.lines == 0 && field.charsPerLine == 0 && !graphic) return 0;

  DropFormat& drop = DropFormatResult();
  if (!drop.read) {
    std::string v;
    drop.yes = GetStoredVar(kScopeGroup, "DropFormatResult", v) == 0 && CStrEqualNoCase(v.c_str(), "Yes");
    drop.read = true;
  }

  TextHolder own;
  TextHolder& copy = scratch ? value : own;
  try {
    if (!scratch)
      own = value.value_or("");
    else if (!value)
      value.emplace();
  } catch (const std::bad_alloc&) {
    MsgReport(-4);
    return -4;
  }
  const bool formatted = ApplyFormatOf(field, *copy) == 0;
  if (formatted || !substituted)
    if (int r = SubstituteVars(copy); r != 0) return r;
  if (drop.yes) {
    value = copy;
    if (bufferSize) *bufferSize = value ? value->size() + 1 : 0;
  }
  if (int r = FormatFieldWithPicture(copy); r != 0) return r;
  static const std::string kNoText;
  const std::string& text = copy ? *copy : kNoText;  // not used after the check box below

  if (j.OutputLanguage == 14) return label::ZPLStoredFieldData(text.c_str()) ? 0 : -99;
  if (j.OutputLanguage == 15) return label::EPLStoredFieldLine(text.c_str()) ? 0 : -99;

  const int xoff = g_xOffsetDots.Of(j.xoffset, j.xdpi);
  const auto lineOffset = [&j](const FormField& f) {
    if (j.active.reformat > 0) return j.fieldPosition[2];
    // Line 0, the common one, is at no distance (the product is 0 whatever the spacing).
    // Each data line of the field goes below the lines printed before it, with in-line
    // commands on too: there the field's y offset in dots is where the lines count from.
    const int lines = std::max(0, j.fieldPosition[0]);
    const int down = lines == 0 ? 0 : static_cast<int>(std::trunc(lines * f.lineSpacing100 * 0.01 + 0.5));
    return down + (j.active.ITCReformat == 1 ? j.fieldPosition[2] : g_yOffsetDots.Of(j.yoffset, j.ydpi));
  };
  const int yoff = lineOffset(field);

  if (graphic) {
    GraphicSpec spec;
    // A reference that does not parse prints nothing; a failure while reading it fails.
    if (int parsed = ParseGraphicSpec(text, spec); parsed != 1) return parsed < 0 ? parsed : 0;
    ::OutputColour(0);
    FormSteps().SetPositionFromField();
    int r = PrintGraphicFile(&spec);
    if (r < 0) return r;
    if (r > 0) j.fieldlines = 9999;
    return 0;
  }

  const FontDef* font = FontOf(field);
  const bool xml = j.OutputLanguage == 21;
  const int occurrence = xml ? FieldOccurrence(j.curpage, fi) : 1;
  if (font && font->barcodeParams) {
    const auto& b = *font->barcodeParams;
    if (xml)
      ::WriteOutputString(XMLFieldBarcodeStart(FieldName(field), occurrence, field.rotation, b[1], b[2], b[3]).c_str());
    int r = OutputBarcodeField(text, field, xoff, yoff);
    if (xml) ::WriteOutputString("\n\t</FieldBarcode>\n");
    return r;
  }
  // A check box prints X for a leading 1 and a blank for a leading 0.
  if (detail && (detail->trailing[0] || detail->trailing[1]) && !copy->empty()) {
    if ((*copy)[0] == '1')
      (*copy)[0] = 'X';
    else if ((*copy)[0] == '0')
      (*copy)[0] = ' ';
  }
  // A value that an event action takes over, or that is only deferred commands, draws
  // nothing here: it gets no element of its own (the action prints it in the field later).
  const int pagesBefore = j.numpagesprinted, pageBefore = j.curpage, lineBefore = j.fieldPosition[0];
  const OpenLine open = std::exchange(g_openLine, OpenLine{});
  const std::optional<TextFieldPlan> plan = PlanTextField(copy, field);
  if (!plan) return 0;
  // In mode O the plan's page overflow step moves the line on when lines were printed into
  // the field since (the text between the control commands of a value, printed piece by
  // piece), or to a field of a later page when this one is full: the text goes there.
  const bool lineO = j.active.reformat <= 0;
  const FormField* into = &field;
  int down = yoff;
  const bool moved = j.numpagesprinted != pagesBefore || j.curpage != pageBefore || j.curfield != fi;
  if (lineO && (moved || j.fieldPosition[0] != lineBefore)) {
    const FormPage* now = CurrentFormPage();
    if (now == nullptr || j.curfield < 0 || static_cast<std::size_t>(j.curfield) >= now->fields.size()) return 0;
    into = &now->fields[static_cast<std::size_t>(j.curfield)];
    down = lineOffset(*into);
  }
  const std::string_view drawn = plan->Drawn();
  if (lineO && !drawn.empty() && drawn.front() == '\n') {
    // The text's first line, empty, is the line left open: on this field's line before, or
    // on the last line of the full field before this one (a line above this one's top).
    if (open.Of(j.numpagesprinted, j.curpage, j.curfield) && std::max(0, j.fieldPosition[0]) == open.line + 1) {
      j.fieldPosition[0] = open.line;
      down = lineOffset(*into);
    } else if (moved && open.Of(pagesBefore, pageBefore, fi)) {
      j.fieldPosition[0] = -1;
      down = lineOffset(*into) - static_cast<int>(std::trunc(into->lineSpacing100 * 0.01 + 0.5));
    }
  }
  if (xml) {
    const int in = into == &field ? occurrence : FieldOccurrence(j.curpage, j.curfield);
    ::WriteOutputString(XMLFieldTextStart(FieldName(*into), in, into->rotation).c_str());
  }
  int lines = DrawPlannedTextField(*plan, *into, xoff, down);
  if (xml) ::WriteOutputString("</FieldText>\n");
  if (lineO && ItcOn() && lines > 0 && !drawn.empty() && drawn.back() != '\n' && j.deferredText &&
      ITCIsControlCommand(*j.deferredText) != 0)
    g_openLine = OpenLine{j.numpagesprinted, j.curpage, j.curfield, std::max(0, j.fieldPosition[0]) + lines - 1};
  return lines;
}

}  // namespace

// OutputField with the holder given: → the lines drawn (text fields) or 0, or a negative
// status. A value that was substituted already (the pending field's, whose lines were
// substituted as they came) is not scanned again: only a field format put in its place
// is, so that a reference a variable's value holds stays text. A holder the caller drops
// afterwards (scratch) is worked on in place.
int OutputFieldLines(TextHolder& value, std::size_t* bufferSize, bool substituted, bool scratch) {
  FormPage* page = CurrentFormPage();
  const int fi = Job().curfield;
  if (!page || fi < 0 || static_cast<std::size_t>(fi) >= page->fields.size()) return 0;
  return FieldLines(page, fi, value, bufferSize, substituted, scratch);
}

int OutputField(TextHolder& value, std::size_t* bufferSize) {
  int r = OutputFieldLines(value, bufferSize, false, false);
  return r < 0 ? r : 0;
}

namespace {

int CurrentFieldLines(TextHolder& value, std::size_t* bufferSize, bool substituted, bool scratch) {
  // Set again only by a text field whose value an event action takes over: a field that
  // draws no text must not leave the last one's answer for the merge loop.
  Job().textFieldState = 0;
  FormPage* page = CurrentFormPage();
  const int f = Job().curfield;
  if (!page || f < 0 || static_cast<std::size_t>(f) >= page->fields.size()) return 0;
  // GLOBAL-variable fields are printed by the page end's pass over them.
  if (IsGlobalPoolName(page->fields[static_cast<std::size_t>(f)].nameId)) return 0;
  return FieldLines(page, f, value, bufferSize, substituted, scratch);
}

}  // namespace

int OutputCurrentFieldHolder(TextHolder& value, std::size_t* bufferSize) {
  return CurrentFieldLines(value, bufferSize, false, false);
}

int OutputCurrentFieldValue(TextHolder& value, std::size_t* bufferSize, bool substituted) {
  return CurrentFieldLines(value, bufferSize, substituted, false);
}

int OutputCurrentField(const char* record, std::size_t size) {
  const std::string_view text(record ? record : "", record ? strnlen(record, size) : 0);
  if (g_keptHolder.inUse) {
    TextHolder value = std::string(text);
    return CurrentFieldLines(value, nullptr, false, true);
  }
  // The holder is worked on in place (scratch); a large text's room is not kept.
  struct Use {
    KeptHolder& kept;
    explicit Use(KeptHolder& k) : kept(k) { kept.inUse = true; }
    ~Use() {
      if (kept.holder && kept.holder->capacity() > kKeptHolderRoom) kept.holder.reset();
      kept.inUse = false;
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
  } use(g_keptHolder);
  TextHolder& value = g_keptHolder.holder;
  const auto within = [](std::string_view text, const std::string& s) {
    return std::less_equal<const char*>()(s.data(), text.data()) &&
           std::less<const char*>()(text.data(), s.data() + s.size());
  };
  if (value && !within(text, *value)) {
    // A record from elsewhere (every one but a text of the last field's own): an append
    // into the emptied room is the plain copy, without assign's care for a source inside
    // the string.
    value->clear();
    value->append(text);
  } else if (value) {
    value->assign(text);
  } else {
    value.emplace(text);
  }
  return CurrentFieldLines(value, nullptr, false, true);
}

}  // namespace fields
