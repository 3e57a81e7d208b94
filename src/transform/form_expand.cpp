/*
 * Turns the fields of a compiled form into script lines. The form is opened through the form
 * reader, its fields are taken in the order in which they are stored, and the page, field and
 * reference lines are appended to the script in the same order. An error on the way leaves the
 * lines already appended in the script.
 */
#include "transform/form_expand.h"

#include <map>
#include <strings.h>

#include "runtime/pathutil.h"
#include "transform/form_reader.h"

namespace {

struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

}  // namespace

int TransExpandForm(TransContext& c, const std::string& formName, TransScript& script, int page) {
  std::string path = formName;
  PathAddExtension(path, "mdf");
  const std::string_view file = PathFindFileName(path);
  if (FileNameCheck(file) == -1) return 145;
  if (!PathIsAbsolute(path.c_str())) PathPrependDir(path, c.formPath);
  if (path.size() > 255) return 192;
  FormReaderPtr reader;
  if (FormReaderOpen(reader, path) != 0) return 145;
  FormReaderSetSimpleFields(true);
  FormReader& r = *reader;
  if (page > 0) {
    int64_t pages = 0;
    if (FormReaderNumber(r, 1, pages) != 0) return 151;
    if (pages < page) return 150;
  }
  const TransSpecialChars& sc = c.special;
  std::map<std::string, int, NoCaseLess> seen;
  // Starting at 1 means that fields on the first page get no page line before them.
  int64_t lastPage = 1;
  for (;;) {
    const int rc = FormReaderNextField(r);
    if (rc == 4) break;
    if (rc != 0) return 146;
    int64_t index = 0;
    if (FormReaderNumber(r, 5, index) != 0) return 152;
    // The reader counts pages from 0, the page argument and the page lines from 1.
    const int64_t fieldPage = index + 1;
    char name[55];
    if (FormReaderString(r, 19, name, sizeof name) != 0) return 147;
    if (page > 0) {
      if (fieldPage < page) continue;
      // Fields come page by page in rising order, so the first one past the wanted page ends the
      // walk.
      if (fieldPage > page) break;
    } else if (fieldPage != lastPage) {
      script.lines.push_back(std::string(1, sc.prefix) + "page " + std::to_string(fieldPage) + "\n");
      lastPage = fieldPage;
    }
    // Fields of one name are numbered from 1, whatever their letter case: Total and then TOTAL get
    // the subscripts 1 and 2.
    const int k = ++seen[name];
    script.lines.push_back(std::string(1, sc.prefix) + "field " + name + "\n");
    script.lines.push_back(std::string(1, sc.substitutionPrefix) + name + sc.subscriptPrefix + std::to_string(k) +
                           sc.subscriptPostfix + "\n");
  }
  if (FormReaderClose(reader) != 0) return 153;
  return 0;
}
