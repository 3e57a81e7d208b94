#include "printagent/merge/page_flow.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "printagent/merge/deferred.h"
#include "printagent/merge/form_sections.h"
#include "printagent/merge/groups_events.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/string_pool.h"
#include "printagent/merge/variables.h"
#include "runtime/log.h"
#include "runtime/strutil.h"

namespace {

constexpr int kContentInlineGraphic = 5;
constexpr int kReformatOverflowCarry = 4;

int g_savedReformat = -1;  // -1: none saved

// The bodies of PopReformat and UpdateFieldYOffset for the calls within this file, of
// internal linkage so that they are inlined there (the code is position-independent: a
// function of external linkage is not inlined into another of its file).
void RestoreReformat() {
  if (g_savedReformat < 0) return;
  Job().active.reformat = g_savedReformat;
  g_savedReformat = -1;
}

void SetFieldYOffset(int continued) {
  JobState& j = Job();
  if (continued == 0 && j.active.ITCNewFieldReset == 1) FormSteps().ResetFieldITCState();
  const int y = j.active.yoffset == kUnsetOffset ? 0 : j.active.yoffset;
  j.fieldPosition[2] = static_cast<int32_t>(y * 0.000001 * j.ydpi + 0.5);
}

// The current line state of the field (see page_flow.h).
int& LinePosition() { return Job().fieldPosition[0]; }
int& PendingLines() { return Job().fieldlines; }

inline FormField* FieldOf(FormPage* p, int f) {
  if (p == nullptr || f < 0 || static_cast<std::size_t>(f) >= p->fields.size()) return nullptr;
  return &p->fields[static_cast<std::size_t>(f)];
}

inline FormField* CurrentFormField() { return FieldOf(CurrentFormPage(), Job().curfield); }

const FieldDetail* DetailOf(const FormPage& p, int field) {
  if (field < 0 || static_cast<std::size_t>(field) >= p.details.size()) return nullptr;
  return &p.details[static_cast<std::size_t>(field)];
}

// Whether the field holds an in-line graphic, which takes no lines of its own: asked only
// once its lines are used up.
bool IsInlineGraphic(const FormPage& p, int field) {
  const FieldDetail* d = DetailOf(p, field);
  return d != nullptr && d->values[2] == kContentInlineGraphic;
}

// The name as the string pool keeps it (its pages stay where they are).
std::string_view NameOf(const FormField& f) {
  const char* n = f.nameId > 0 ? StrPoolGet(f.nameId) : nullptr;
  return n != nullptr ? n : "";
}

bool IsGlobalName(std::string_view name) { return !name.empty() && FindGlobalVar(name) >= 0; }
// IsGlobalName of the field's name, from the answers kept by name id.
bool IsGlobalField(const FormField& f) { return IsGlobalPoolName(f.nameId); }

// The fields of the current page, loaded when a page is current but its fields are not.
FormPage* PageWithFields() {
  FormPage* p = CurrentFormPage();
  if (p != nullptr && !p->fieldsLoaded && p->fieldSection > 0)
    if (LoadPageFields(*p) != 0) return nullptr;
  return p;
}

void Select(int field) {
  JobState& j = Job();
  j.curfield = field;
  LinePosition() = -1;
  PendingLines() = 0;
  if (FormField* f = CurrentFormField()) f->used = 1;
}

// Select of field i of the current page, which the caller has in hand.
void SelectOnPage(FormPage& page, int i) {
  JobState& j = Job();
  j.curfield = i;
  LinePosition() = -1;
  PendingLines() = 0;
  page.fields[static_cast<std::size_t>(i)].used = 1;
}

// A field's name against the name asked for (no NUL within it): the same bytes, as the
// data mostly give it, answer at once, read from the pool's text without measuring it
// first (strncmp stops at the pool text's NUL, which the asked name has not); else the
// comparison without regard to case.
bool SameName(const FormField& f, std::string_view asked) {
  const char* n = f.nameId > 0 ? StrPoolGet(f.nameId) : nullptr;
  if (n == nullptr) return asked.empty();
  if (std::strncmp(n, asked.data(), asked.size()) == 0) return n[asked.size()] == '\0';
  const std::string_view field(n);
  return field.size() == asked.size() && StrEqualNoCase(field, asked);
}

// The page's name for a message: its name, or its 0-based index when it has none.
std::string PageLabel() {
  const FormPage* p = CurrentFormPage();
  if (p != nullptr && !p->name.empty()) return p->name;
  return std::to_string(Job().curpage);
}

bool Visited(std::vector<int>& visited, int page) {
  if (std::find(visited.begin(), visited.end(), page) != visited.end()) return true;
  visited.push_back(page);
  return false;
}

// The next-page steps of an empty ^field name: pages in turn until one has a free field.
int SelectNextFreeField() {
  JobState& j = Job();
  std::vector<int> visited;
  for (;;) {
    if (HasFldUsedEvent(nullptr)) {
      FireEvent(7, nullptr, nullptr);
      return kFieldUsedEventFired;
    }
    if (j.active.multi > 0) return kFieldMultiPageEnd;
    if (int r = NextFormPage(); r < 0) return r;
    if (Visited(visited, j.curpage)) {
      MsgReport(-22);
      return -22;
    }
    PageWithFields();
    if (NextAutoField()) {
      Select(j.curfield);
      return 0;
    }
  }
}

}  // namespace

namespace {
// At namespace scope, not in FieldData: asked twice a field, it needs no first-use check
// (no static initialiser asks for it).
FieldDataTarget g_fieldData;
}  // namespace

FieldDataTarget& FieldData() { return g_fieldData; }

int TakeFieldData(const std::string& record) {
  FieldDataTarget& target = g_fieldData;
  if (target.discard) return 1;
  if (!target.capture) return 0;
  std::string value;
  if (target.capturedLength > 0 && GetGlobalVar(target.name, value) != 0) value.clear();
  if (target.capturedLength > 0) value += '\n';
  value += record;
  if (SetGlobalVar(target.name, value.c_str()) != 0) {
    MsgReport(-4);
    return -4;
  }
  target.capturedLength = static_cast<int>(value.size());
  return 1;
}

int NextPageIndex() {
  const JobState& j = Job();
  const int count = static_cast<int>(j.formpages.size());
  if (j.curpage >= 0 && j.curpage == j.repeatpage) return j.curpage;
  const int next = j.curpage + 1;
  return next >= count ? 0 : next;
}

int NextFormPage() { return EndPage(NextPageIndex()); }

int GotoFormPage(int n) {
  JobState& j = Job();
  if (j.active.bPrintAllPages != 1) return EndPage(n);
  const int count = static_cast<int>(j.formpages.size());
  if (n < 0 || n >= count) {
    MsgReportInt(-107, n + 1);
    return -107;
  }
  // Each step either moves to another page or, where the page stays (a repeat page, or
  // none yet), forces the next one; a page that never comes within twice the page count
  // means the page changes go round without reaching it.
  int last = j.curpage;
  for (int steps = 0; j.curpage != n; ++steps) {
    if (steps > 2 * count + 1) {
      MsgReport(-22);
      return -22;
    }
    int r = NextFormPage();
    if (r == 0 && j.curpage == last) r = EndPage(j.curpage + 1 < count ? j.curpage + 1 : 0);
    if (r < 0) return r;
    last = j.curpage;
  }
  return 0;
}

namespace {

// SelectFieldOnPage of a name already measured; name.data() ends with a NUL.
int SelectNamedField(std::string_view name) {
  JobState& j = Job();
  const char* cname = name.data();
  // Whether the name is a GLOBAL variable's, asked only where the answer counts: the
  // common selection of a free field needs it not. Nothing on the way changes GLOBAL.
  int globalKnown = -1;
  const auto global = [&] {
    if (globalKnown < 0) globalKnown = IsGlobalName(name) ? 1 : 0;
    return globalKnown == 1;
  };
  // FldUsed and FldNotAvail fire for a field named like a GLOBAL variable only when
  // AllowFieldGlobalEvents.
  const auto events = [&] { return j.AllowFieldGlobalEvents || !global(); };

  FormPage* page = nullptr;
  if (j.curpage >= 0 && !j.formpages.empty() && !j.loadedForm.lightLoaded) page = PageWithFields();
  if (page != nullptr && !name.empty()) {
    const int count = static_cast<int>(page->fields.size());
    const int start = j.curfield;
    bool seen = false;
    for (int k = 1; k <= count; ++k) {
      // From the field after the current one round to the current one itself.
      const int i = start < 0 ? k - 1 : (start + k) % count;
      const FormField& f = page->fields[static_cast<std::size_t>(i)];
      if (!SameName(f, name)) continue;
      seen = true;
      if (j.active.bExactFieldNameMatching != 1) {
        if (f.used && events() && HasFldUsedEvent(cname)) {
          FireEvent(7, cname, nullptr);
          return kFieldUsedEventFired;
        }
        SelectOnPage(*page, i);
        return 0;
      }
      if (!f.used) {
        SelectOnPage(*page, i);
        return 0;
      }
    }
    if (seen && events() && HasFldUsedEvent(cname)) {
      FireEvent(7, cname, nullptr);
      return kFieldUsedEventFired;
    }
    if (events() && HasFldNotAvailEvent(cname)) {
      FireEvent(5, cname, nullptr);
      return kFieldNotAvailEventFired;
    }
  } else if (page != nullptr) {
    if (NextAutoField()) {
      Select(j.curfield);
      return 0;
    }
    return SelectNextFreeField();
  }
  if (j.AllowFieldGlobalData && global()) return kFieldIsGlobalCapture;
  MsgReportStr2(-108, cname, PageLabel().c_str());
  return -108;
}

}  // namespace

int SelectFieldOnPage(const char* nameIn) { return SelectNamedField(nameIn != nullptr ? nameIn : ""); }

int SelectField(const char* nameIn) {
  JobState& j = Job();
  // The caller's text, which stays while the selection's events run; the target keeps a
  // copy of the name only when it captures (the one time TakeFieldData reads it), made
  // after the events, which may reset the target.
  const std::string_view name(nameIn != nullptr ? nameIn : "");
  FieldDataTarget& target = g_fieldData;
  target.capture = false;
  target.capturedLength = 0;
  target.discard = false;
  auto capture = [&]() {
    if (SetGlobalVar(name, "") != 0) {
      MsgReport(-4);
      return -4;
    }
    target.name.assign(name);
    target.capture = true;
    target.capturedLength = 0;
    return 0;
  };

  RestoreReformat();
  const int r = SelectNamedField(name);
  if (r == kFieldUsedEventFired || r == kFieldNotAvailEventFired) return 0;
  if (r == kFieldIsGlobalCapture) return capture();
  if (r != 0) {
    if (j.active.bExactFieldNameMatching == 1) {
      target.discard = true;
      return -108;
    }
    return r;
  }
  SetFieldYOffset(0);
  FormSteps().SetPositionFromField();
  if (name.empty()) return 0;

  const FormPage* page = CurrentFormPage();
  const FieldDetail* detail = page != nullptr ? DetailOf(*page, j.curfield) : nullptr;
  bool deciding = false;
  if (j.active.IgnoreFieldGlobalFlag != 1 && detail != nullptr && detail->settings[5] != 0) {
    deciding = j.AllowFieldGlobalFlagData != 0;
  } else {
    // The field was chosen by a name equal to its own but for case, which the variables
    // do not regard.
    const FormField* chosen = CurrentFormField();
    if (chosen != nullptr ? !IsGlobalField(*chosen) : !IsGlobalName(name)) {
      if (detail != nullptr && detail->trailing[2] != 0) PushReformat(7);
      return 0;
    }
    deciding = j.AllowFieldGlobalData != 0;
  }
  if (!deciding) {
    target.discard = true;
    return 0;
  }
  return capture();
}

int SelectFieldNumber(int n) {
  FieldData() = FieldDataTarget{};
  FormPage* page = PageWithFields();
  if (page == nullptr || n < 0 || static_cast<std::size_t>(n) >= page->fields.size()) {
    MsgReportStr2(-108, std::to_string(n).c_str(), PageLabel().c_str());
    return -108;
  }
  Select(n);
  return 0;
}

bool NextAutoField() {
  JobState& j = Job();
  FormPage* page = CurrentFormPage();
  if (page == nullptr) return false;
  const int count = static_cast<int>(page->fields.size());
  for (int i = std::max(j.curfield + 1, 0); i < count; ++i) {
    if (IsGlobalField(page->fields[static_cast<std::size_t>(i)])) continue;
    j.curfield = i;
    return true;
  }
  return false;
}

namespace {

// The current field is full: -165 or -166 reported and its FldOverflow event (9) fired,
// with the deferred commands of the event flushed.
// A full field's "!onExit" event, and what it deferred.
[[gnu::noinline]] void LeaveFullField(const std::string& name) {
  if (FireEvent(9, name.c_str(), nullptr))
    while (HasDeferredCommands())
      if (FlushPendingField() < 0) break;
}

// Says that the field full is full, once the lines below it have a place: the next field
// of the page, which 167 names, else 166 (165 when the rest is carried over).
[[gnu::noinline]] void ReportFullField(const std::string& full, const FormField* next) {
  if (Job().active.reformat == kReformatOverflowCarry)
    MsgReportStr(-165, full.c_str());
  else if (next != nullptr)
    MsgReportStr2(-167, full.c_str(), std::string(NameOf(*next)).c_str());
  else
    MsgReportStr(-166, full.c_str());
}

// NextFieldLine past a full field (or none): the next field of the page, if any.
[[gnu::noinline]] int MoveToNextField() {
  LinePosition() = 0;
  PendingLines() = 0;
  const bool more = NextAutoField();
  SetFieldYOffset(1);
  if (!more) return -99;
  FormSteps().SetPositionFromField();
  if (FormField* f = CurrentFormField()) f->used = 1;
  return 0;
}

// A line that still fits, the common case, takes the first branch only; the rest is out
// of line. NextFieldLine's body, of internal linkage for OverflowToNextPage. With
// `fullLast`, a full field that is the page's last is named there instead of reported: the
// caller says where its lines went once a later page has taken them.
int NextLine(std::string* fullLast = nullptr) {
  JobState& j = Job();
  FormPage* page = CurrentFormPage();
  if (FormField* f = FieldOf(page, j.curfield)) {
    LinePosition() = std::max(LinePosition() + PendingLines(), 0);
    PendingLines() = 0;
    if (LinePosition() < f->lines || IsInlineGraphic(*page, j.curfield)) {
      FormSteps().SetPositionFromField();
      f->used = 1;
      return 0;
    }
    const std::string full(NameOf(*f));
    LeaveFullField(full);
    const int moved = MoveToNextField();
    if (moved != 0 && fullLast != nullptr) *fullLast = full;
    else ReportFullField(full, moved == 0 ? CurrentFormField() : nullptr);
    return moved;
  }
  return MoveToNextField();
}

}  // namespace

int NextFieldLine() { return NextLine(); }

bool FieldLineFits() {
  // The same answer as from CurrentFormField, PendingLines, LinePosition and
  // IsInlineGraphic, with the page and field indexed once and no pointer tested for null
  // after indexing: it is asked twice for every field the merge fills.
  const JobState& j = Job();
  const int line = j.fieldPosition[0];
  if (j.fieldlines != 0 || line < 0 || j.curpage < 0 || j.curfield < 0) return false;
  const auto pageIndex = static_cast<std::size_t>(j.curpage);
  const auto index = static_cast<std::size_t>(j.curfield);
  if (pageIndex >= j.formpages.size()) return false;
  const FormPage& page = j.formpages[pageIndex];
  if (index >= page.fields.size()) return false;
  const FormField& f = page.fields[index];
  if (!f.used) return false;
  if (line < f.lines) return true;
  return index < page.details.size() && page.details[index].values[2] == kContentInlineGraphic;
}

int OverflowToNextPage() {
  JobState& j = Job();
  // The page's last field, full: reported with the field of a later page that takes its
  // lines, or as leaving them out when none does.
  std::string full;
  if (NextLine(&full) == 0) return 0;
  const auto reported = [&full](int r) {
    if (!full.empty()) ReportFullField(full, r == 0 ? CurrentFormField() : nullptr);
    return r;
  };
  // The page the overflow starts on is not in the list: a repeat page comes round to
  // itself with its fields free again.
  std::vector<int> visited;
  for (;;) {
    if (HasFldUsedEvent(nullptr)) return reported(kFieldUsedEventFired);
    if (j.active.multi == 1) {
      j.curfield = -1;
      return reported(kFieldMultiPageEnd);
    }
    if (int r = NextFormPage(); r != 0) return reported(r);
    if (Visited(visited, j.curpage)) {
      MsgReport(-22);
      return reported(-22);
    }
    PageWithFields();
    if (NextLine() == 0) return reported(0);
  }
}

int UpdateFieldYOffset(int continued) {
  SetFieldYOffset(continued);
  return 0;
}

int FieldYOffsetDots() { return Job().fieldPosition[2]; }

int ResetFieldITCState() { return FormSteps().ResetFieldITCState(); }

void PushReformat(int mode) {
  JobState& j = Job();
  g_savedReformat = j.active.reformat;
  j.active.reformat = mode;
}

void PopReformat() { RestoreReformat(); }

namespace {

// What CurrentFieldOfPage tells of field f, made in the caller's place: the data stream
// asks it for every record, and a copy of the name made to be moved on costs more than
// the rest.
CurrentFieldInfo InfoOf(FormField& f, bool named) {
  const auto& fonts = Job().regularFonts;
  const FontDef* font = f.font >= 0 && static_cast<std::size_t>(f.font) < fonts.size()
                            ? &fonts[static_cast<std::size_t>(f.font)]
                            : nullptr;
  const bool barcode = font != nullptr && font->barcodeParams;
  return CurrentFieldInfo{.exists = true,
                          .name = named ? std::string(NameOf(f)) : std::string(),
                          .barcodeFont = barcode,
                          .barcodeType = barcode ? (*font->barcodeParams)[1] : 0,
                          .kind = f.kind,
                          .charLimit = f.charsPerLine,
                          .eventState = &f.eventState,
                          .x = f.x,
                          .y = f.y};
}

}  // namespace

CurrentFieldInfo CurrentFieldOfPage() {
  FormField* f = CurrentFormField();
  return f != nullptr ? InfoOf(*f, true) : CurrentFieldInfo{};
}

CurrentFieldInfo CurrentFieldOfPageUnnamed() {
  FormField* f = CurrentFormField();
  return f != nullptr ? InfoOf(*f, false) : CurrentFieldInfo{};
}

int PageBindingMark(int page) {
  const JobState& j = Job();
  if (page < 1 || static_cast<std::size_t>(page) > j.formpages.size()) return 0;
  return j.formpages[static_cast<std::size_t>(page - 1)].bindingMark;
}

void FreePageFieldData(bool keepNames) {
  for (FormPage& p : Job().formpages) {
    p.fields.clear();
    p.fieldsLoaded = false;
  }
  FreeFieldDetails();
  if (!keepNames) StrPoolFree();
}
