#include "printagent/merge/kept_fields.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "printagent/merge/form_sections.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/string_pool.h"

namespace {

// The version of the form open now, as the form stream saw it (im_stream.cpp).
const FormFileVersion& VersionOfOpenForm() { return Job().loadedForm.version; }

// What the field readers take from the job besides the file.
struct FontKey {
  int32_t height = 0;
  int32_t charWidth = 0;
  int32_t symbolSet = 0;
  bool hasWidths = false;
  bool operator==(const FontKey&) const = default;
};

struct ReadInputs {
  int64_t fieldOffset = 0;
  int64_t detailOffset = 0;
  bool newer = false;
  std::size_t pages = 0;
  int language = 0;
  int docvarSet = 0;
  int fieldSet = 0;
  std::vector<FontKey> fonts;
  bool operator==(const ReadInputs&) const = default;
};

ReadInputs CurrentInputs(int64_t fieldOffset, int64_t detailOffset, bool newer) {
  const JobState& j = Job();
  ReadInputs in{fieldOffset, detailOffset, newer, j.formpages.size(), j.OutputLanguage,
                j.active.docvarsymbolset, j.active.fieldsymbolset, {}};
  in.fonts.reserve(j.regularFonts.size());
  for (const FontDef& f : j.regularFonts) in.fonts.push_back({f.height, f.charWidth, f.symbolSet, !f.widths.empty()});
  return in;
}

struct PageTables {
  int64_t fieldSection = 0;
  int32_t fieldCount = 0;
  bool fieldsLoaded = false;
  std::vector<FormField> fields;
  int64_t detailSectionOld = 0;
  int64_t detailSectionNew = 0;
  std::vector<FieldDetail> details;
};

struct Kept {
  bool valid = false;
  bool namesKept = false;  // the pool was not freed for the load under way
  std::string path;
  FormFileVersion version;
  unsigned poolGeneration = 0;
  ReadInputs inputs;
  std::vector<PageTables> pages;
};

Kept& TheKept() {
  static Kept kept;
  return kept;
}

// Forgets the tables; a pool kept for them goes too, as the load would have freed it.
void Drop() {
  Kept& k = TheKept();
  if (k.namesKept) StrPoolFree();
  k = Kept{};
}

}  // namespace

bool KeepFieldNamesFor(const std::string& path) {
  Kept& k = TheKept();
  k.namesKept = false;
  // Whether the file is still the version read is asked once it is open
  // (CheckKeptFieldsAgainstOpenForm), from the stream's own fstat.
  if (!k.valid || k.path != path || k.poolGeneration != StrPoolGeneration()) {
    k = Kept{};
    return false;
  }
  k.namesKept = true;
  return true;
}

void CheckKeptFieldsAgainstOpenForm() {
  const Kept& k = TheKept();
  if (k.namesKept && VersionOfOpenForm() != k.version) Drop();
}

bool RestoreKeptFields(int64_t fieldOffset, int64_t detailOffset, bool newer) {
  Kept& k = TheKept();
  JobState& j = Job();
  if (!k.namesKept || !k.valid || k.poolGeneration != StrPoolGeneration() ||
      !(CurrentInputs(fieldOffset, detailOffset, newer) == k.inputs)) {
    Drop();
    return false;
  }
  k.namesKept = false;
  for (std::size_t i = 0; i < j.formpages.size(); ++i) {
    FormPage& page = j.formpages[i];
    const PageTables& t = k.pages[i];
    page.fieldSection = t.fieldSection;
    page.fieldCount = t.fieldCount;
    page.fieldsLoaded = t.fieldsLoaded;
    page.fields = t.fields;
    page.detailSectionOld = t.detailSectionOld;
    page.detailSectionNew = t.detailSectionNew;
    page.details = t.details;
  }
  return true;
}

void KeepFields(int64_t fieldOffset, int64_t detailOffset, bool newer, int fallbacksBefore) {
  Kept& k = TheKept();
  const JobState& j = Job();
  k = Kept{};
  const FormFileVersion& version = VersionOfOpenForm();
  // A copy that saw the file change while it was read is no version's: no tables kept.
  if (!version.exists || j.loadedForm.copyChanged || FieldFontFallbacks() != fallbacksBefore) return;
  k.path = j.loadedForm.path;
  k.version = version;
  k.poolGeneration = StrPoolGeneration();
  k.inputs = CurrentInputs(fieldOffset, detailOffset, newer);
  k.pages.reserve(j.formpages.size());
  for (const FormPage& p : j.formpages) {
    PageTables t{p.fieldSection, p.fieldCount, p.fieldsLoaded, p.fields, p.detailSectionOld, p.detailSectionNew,
                 p.details};
    // Run-time marks start cleared, as in a table just read.
    for (FormField& f : t.fields) f.used = f.eventState = 0;
    k.pages.push_back(std::move(t));
  }
  k.valid = true;
}

void ForgetKeptFields() { Drop(); }
