// What the library does when it loads: it checks the utility library's version under its
// own name and makes the UTF-8 converter the parser and the XSLT processor share.
#include <memory>

#include "lib/core/charconv.h"
#include "lib/dom/parse_handler.h"
#include "lib/platform/startup.h"

namespace {

const qvCharConverter* MakeUtf8() {
  static const std::unique_ptr<qvCharConverter> conv(qvCharConverter::Default()->Clone(u"UTF-8"));
  return conv.get();
}

qvVersionChecker g_domVersion("1.3.2211.0", "dom");
const qvCharConverter* const g_utf8 = MakeUtf8();

}  // namespace

const qvCharConverter* qvDomParseHandler::gpoExpatConverter() { return g_utf8 ? g_utf8 : MakeUtf8(); }
