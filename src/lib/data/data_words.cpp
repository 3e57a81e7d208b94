/*
 * Supplies the words that the data readers and writers compare with and write out, each as a
 * function returning a reference to one shared string. Two macros generate the functions: one
 * takes its text from the source, the other asks the message catalogue through Resource and falls
 * back on the built-in text. A string is made at the first call of its function and kept for the
 * rest of the run, so a catalogue has to be in place before a word is first used.
 */
#include "lib/data/data_words.h"

#include "lib/data/data_ids.h"

namespace {

// The catalogue's text of id, or fallback (the same text) when the catalogue lacks it.
qvThreadSafeString Resource(uint16_t id, const char16_t* fallback) {
  // An entry that exists but is empty counts as lacking, so a catalogue cannot blank out a word.
  qvThreadSafeString s(id);
  if (s.IsEmpty()) s = fallback;
  return s;
}

}  // namespace

// The local static is initialised once even when threads race for the first call, and the
// reference stays valid after the return. QV_DATA_WORD(Page, u"page") defines qvDataWords::Page().
#define QV_DATA_WORD(fn, text)                \
  const qvString& qvDataWords::fn() {         \
    static const qvThreadSafeString s(text);  \
    return s;                                 \
  }
// Later calls do not go back to the catalogue. Since the text can differ from the one given here,
// callers must measure the string, as ReadField does with Kind5Token().Length(), and not count on
// a fixed length.
#define QV_DATA_RESOURCE_WORD(fn, id, text)                    \
  const qvString& qvDataWords::fn() {                          \
    static const qvThreadSafeString s = Resource(id, text);    \
    return s;                                                  \
  }

// The definitions are qualified with the namespace, so a new word must also be declared in
// data_words.h or it will not compile. Transaction, Page, Form and Eject, which decide where a
// record ends, do not depend on the catalogue.
QV_DATA_WORD(Transaction, u"transaction")
QV_DATA_WORD(Section, u"section")
QV_DATA_WORD(EndSection, u"endsection")
QV_DATA_WORD(Page, u"page")
QV_DATA_WORD(Group, u"group")
QV_DATA_WORD(Eject, u"eject")
QV_DATA_WORD(Field, u"field")
QV_DATA_WORD(Global, u"global")
QV_DATA_WORD(Note, u"note")
QV_DATA_WORD(Form, u"form")
QV_DATA_WORD(FormSet, u"formset")
QV_DATA_WORD(Prefix, u"prefix")
QV_DATA_WORD(SymbolSet, u"symbolset")
QV_DATA_WORD(Job, u"job")
QV_DATA_WORD(Reformat, u"reformat")
QV_DATA_WORD(Inline, u"inline")
QV_DATA_WORD(Fax, u"fax")
QV_DATA_WORD(Draft, u"draft")
QV_DATA_WORD(Graph, u"graph")
QV_DATA_RESOURCE_WORD(Comment, qvDataMsg::kCommentWord, u"comment")
QV_DATA_RESOURCE_WORD(OleLinked, qvDataMsg::kOleLinkedWord, u"olelink")
QV_DATA_RESOURCE_WORD(OleEmbedded, qvDataMsg::kOleEmbeddedWord, u"oleobject")
QV_DATA_RESOURCE_WORD(Flags, qvDataMsg::kFlagsWord, u"fieldflags")
QV_DATA_RESOURCE_WORD(Kind5Token, qvDataMsg::kKind5Token, u"qvspecial")
QV_DATA_RESOURCE_WORD(Kind5Separator, qvDataMsg::kKind5Separator, u"|")
QV_DATA_RESOURCE_WORD(Kind5Marker, qvDataMsg::kKind5Marker, u"@qvcomment@")
QV_DATA_RESOURCE_WORD(MarkupMarker, qvDataMsg::kMarkupMarker, u"<kivo:")
QV_DATA_RESOURCE_WORD(DataGroupStart, qvDataMsg::kDataGroupStart, u"datagroup")
QV_DATA_RESOURCE_WORD(DataGroupEnd, qvDataMsg::kDataGroupEnd, u"enddatagroup")
QV_DATA_RESOURCE_WORD(DefaultReformat, qvDataMsg::kDefaultReformat, u"default")
QV_DATA_RESOURCE_WORD(DefaultSubform, qvDataMsg::kDefaultSubform, u"Subform")
QV_DATA_WORD(Blob, u"blob")
QV_DATA_RESOURCE_WORD(OleData, qvDataMsg::kOleDataWord, u"oledata")
QV_DATA_RESOURCE_WORD(SecondForm, qvDataMsg::kSecondFormWord, u"frame")
QV_DATA_RESOURCE_WORD(XmlPackagePrefix, qvDataMsg::kXmlPackagePrefix, u"kpf:")
QV_DATA_RESOURCE_WORD(XmlDataNSAttr, qvDataMsg::kXmlDataNSAttr, u"xmlns:kivo")
QV_DATA_RESOURCE_WORD(XmlDataNS, qvDataMsg::kXmlDataNS, u"http://ns.vorlane.com/schema/kivo-data/1.0/")
QV_DATA_RESOURCE_WORD(XmlPackageNSAttr, qvDataMsg::kXmlPackageNSAttr, u"xmlns:kpf")
QV_DATA_RESOURCE_WORD(XmlPackageNS, qvDataMsg::kXmlPackageNS, u"http://www.vorlane.com/schema/xml-package")
QV_DATA_RESOURCE_WORD(XmlOtherFormType, qvDataMsg::kXmlOtherFormType, u"application/x-vorlane-form")
QV_DATA_RESOURCE_WORD(XmlDataStringElement, qvDataMsg::kXmlDataStringElement, u"PARAM")
QV_DATA_RESOURCE_WORD(XmlDataStringValue, qvDataMsg::kXmlDataStringValue, u"VALUE")
QV_DATA_RESOURCE_WORD(XmlMarkupAttr, qvDataMsg::kXmlMarkupAttr, u"kivo:contentType")
QV_DATA_RESOURCE_WORD(XmlMarkupElement, qvDataMsg::kXmlMarkupElement, u"kivo:Markup")
QV_DATA_RESOURCE_WORD(XmlDeclName, qvDataMsg::kXmlDeclName, u"xml")
QV_DATA_RESOURCE_WORD(XmlVersionText, qvDataMsg::kXmlVersionText, u"version=\"1.0\" ")
QV_DATA_RESOURCE_WORD(XmlEncodingAttr, qvDataMsg::kXmlEncodingAttr, u"encoding")
QV_DATA_RESOURCE_WORD(XmlStandaloneAttr, qvDataMsg::kXmlStandaloneAttr, u"standalone")
QV_DATA_RESOURCE_WORD(XmlGeneratorName, qvDataMsg::kXmlGeneratorName, u"kivo")
QV_DATA_RESOURCE_WORD(XmlGeneratorAttr, qvDataMsg::kXmlGeneratorAttr, u"generator")
