// Hostile foreign objects and markup: random bytes as a binary block (SetBinary), as the
// note and OLE command lines of a data stream, as an XML data package (pre-parse, then
// read into a data set) and as an HTML page merged with a fixed pair list. Each gives a
// numbered error or a result, never a crash; what SetBinary makes gives its block again,
// and a package read is written as one that reads back.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "lib/core/qvexception.h"
#include "lib/data/qvdtl52.h"
#include "lib/platform/memory_stream.h"

namespace {

void Numbered(const qvExFull& e) {
  if (e.FirstResId() == 0) __builtin_trap();
}

void Binary(const uint8_t* data, size_t size) {
  std::unique_ptr<qvBlob> blob = qvDataNewBlob(static_cast<uint32_t>(size), data);
  std::unique_ptr<qvDataForeignNode> node;
  try {
    node.reset(qvDataForeignNode::SetBinary(blob.get()));
  } catch (const qvExFull& e) {
    return Numbered(e);
  }
  std::unique_ptr<qvBlob> again(node->GetBinary());
  if (!again) return;
  std::unique_ptr<qvDataForeignNode> twice(qvDataForeignNode::SetBinary(again.get()));
  if (twice->Type() != node->Type()) __builtin_trap();
}

void Text(const qvString& text, const qvString& head) {
  qvString copy = head + text;
  try {
    qvDataFile file(copy, 0, nullptr);
    qvString out;
    file.DataFileAsString(out, kDataFileExplicit);
    file.DataFileAsString(out, kDataFileXML);
    qvDataFile again(out, 0, nullptr);
  } catch (const qvExFull& e) {
    Numbered(e);
  }
}

void Page(const qvString& text) {
  qvHTMLParse page(text);
  page.Tokenize();
  qvLookupMap<qvString, qvString> parameters;
  parameters.Insert(qvString(u"QVWF_PARM"), qvString(u"p"));
  page.HasEmbeddedData(qvString(u"B"), &parameters);
  qvStorage<qvNameValue> pairs;
  for (const char16_t* name : {u"city", u"city", u"size", u"m", u"ok", u"note", u"sel", u"QVWF_FORMNAME", u"other"})
    pairs.Append(qvNameValue{qvString(name), qvString(u"v")});
  qvHTMLChoices choices;
  qvStorage<qvString> list;
  list.Append(qvString(u"v"));
  list.Append(qvString(u"w"));
  choices.Insert(qvString(u"sel"), list);
  page.MergeData(pairs, &choices);
  page.AddCodeBase(qvString(u"http://example.invalid/"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Binary(data, size);
  const std::unique_ptr<qvCharConverter> utf8(qvCharConverter::Default()->Clone(u"UTF-8"));
  const qvString text(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size), utf8.get());
  Text(text, qvString(u"^field f\n^oleobject "));
  Text(text, qvString(u"^note "));
  Text(text, qvString(u"<"));
  Page(text);
  return 0;
}
