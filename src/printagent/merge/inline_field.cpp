#include "printagent/merge/inline_field.h"

#include "printagent/merge/jobstate.h"
#include "printagent/merge/string_pool.h"

const FormField* ItcCurrentField() {
  const FormPage* page = CurrentFormPage();
  const int f = Job().curfield;
  if (page == nullptr || f < 0 || static_cast<std::size_t>(f) >= page->fields.size()) return nullptr;
  return &page->fields[static_cast<std::size_t>(f)];
}

const FieldDetail* ItcCurrentFieldDetail() {
  const FormPage* page = CurrentFormPage();
  const int f = Job().curfield;
  if (page == nullptr || f < 0 || static_cast<std::size_t>(f) >= page->details.size()) return nullptr;
  return &page->details[static_cast<std::size_t>(f)];
}

std::string ItcCurrentFieldName() {
  const FormField* field = ItcCurrentField();
  if (field == nullptr || field->nameId == 0) return {};
  const char* name = StrPoolGet(field->nameId);
  return name != nullptr ? name : "";
}

int ItcCurrentFieldColour() {
  // The field and its detail from one look at the page (ItcCurrentField and
  // ItcCurrentFieldDetail each find it): every ^field asks this on a colour device.
  const FormPage* page = CurrentFormPage();
  const int f = Job().curfield;
  if (page == nullptr || f < 0 || static_cast<std::size_t>(f) >= page->fields.size()) return -1;
  const auto index = static_cast<std::size_t>(f);
  return index < page->details.size() ? static_cast<int8_t>(page->details[index].colour) : 0;
}
