/*
 * Sorts element names for the XHTML reader by comparing them, without regard to case, with fixed
 * lists, or by looking for the namespace separator.
 */
#include "lib/richtext/xhtml_elements.h"

namespace {

bool OneOf(const qvString& name, std::initializer_list<const char16_t*> names) {
  for (const char16_t* n : names)
    if (name.CompareNoCase(qvString(n)) == 0) return true;
  return false;
}

}  // namespace

bool qvTextXHTMLIsBlock(const qvString& name) {
  return OneOf(name, {u"div", u"h1", u"h2", u"h3", u"h4", u"h5", u"h6", u"ul", u"ol", u"li", u"dl", u"dt",
                      u"dd", u"table", u"thead", u"tbody", u"tfoot", u"tr", u"td", u"th", u"caption",
                      u"blockquote", u"pre", u"address", u"center", u"hr", u"section", u"article", u"header",
                      u"footer", u"nav", u"aside", u"main", u"figure", u"figcaption", u"form", u"fieldset"});
}

bool qvTextXHTMLHoldsNoText(const qvString& name) { return OneOf(name, {u"head", u"title", u"script", u"style"}); }

// The backtick is the separator the reader gives expat. It cannot occur in an XML name, so finding
// one means that a namespace was put in front.
bool qvTextXHTMLIsForeign(const qvString& name) { return name.CharInString(u'`'); }
