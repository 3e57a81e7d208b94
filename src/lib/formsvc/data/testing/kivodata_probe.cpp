// kivodata_probe: what a data file loads as.
//   kivodata_probe dump [--record=LEVEL|NAME] [--incremental] [--window=B,A] [--flatten]
//                       [--attributes=preserve|ignore] [--start=PATH] FILE
//     prints "record N" for each record, then one line per data value in document order,
//     "path = value" (the names below the record joined by "/"), with the content type and
//     match in brackets when they are not the defaults.
//   kivodata_probe save --format=0|1 FILE OUT
// Errors print "error ID" and exit 1.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/dom/qvdom.h"
#include "lib/forms/app_model.h"
#include "lib/formsvc/data/data_factory.h"
#include "lib/platform/stream_file.h"

namespace {

std::string text(const qvString& s) { return std::string(static_cast<const char*>(s)); }

// Depth first in document order: each node's line before those of its children.
void printValues(KivoNode record) {
  // A stack of these frames replaces recursion, so deeply nested data uses heap and not call
  // stack. The index next counts from 1, as item() does, and a frame is finished once next exceeds
  // length().
  struct Frame {
    KivoNodeList kids;
    unsigned next;
    std::string path;
  };
  std::vector<Frame> work{{record.getNodes(), 1, ""}};
  while (!work.empty()) {
    // This reference can dangle once push_back below makes the vector grow, so the path is built
    // in a local string first and f is not touched after the push.
    Frame& f = work.back();
    if (f.next > f.kids.length()) {
      work.pop_back();
      continue;
    }
    KivoNode k = f.kids.item(f.next++);
    // A node without a name, such as a text piece of mixed content, still adds its separator:
    // below p its path is "p/".
    const std::string path = f.path.empty() ? text(k.getName()) : f.path + "/" + text(k.getName());
    if (k.getObjPtr()->IsDerivedFrom(KivoDataValueImpl::kTypeId)) {
      KivoDataValue v(static_cast<const qvObjWrap&>(k));
      std::string line = path + " = " + text(v.getValue());
      const std::string type = text(v.getContentType());
      const int match = v.getMatch();
      // A type alone prints as " [text/html]", a match N other than kOnce alone as " [match=N]",
      // and both together as " [text/html match=N]".
      if (!type.empty() || match != KivoDataValue::kOnce)
        line += " [" + type + (match != KivoDataValue::kOnce ? (type.empty() ? "" : " ") + std::string("match=") + std::to_string(match) : "") + "]";
      std::printf("%s\n", line.c_str());
    }
    // Values are descended into like groups, because attributes and the pieces of mixed content
    // hang below a value.
    work.push_back({k.getNodes(), 1, path});
  }
}

int dump(int argc, char** argv) {
  KivoDataModelFactory factory;
  int incremental = 0;
  const char* file = nullptr;
  // An argument that matches no option is taken as the file name, and the last such argument wins.
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    // The value starts after the first '=', so a further '=' stays part of it.
    auto value = [&a]() { return qvString(a.substr(a.find('=') + 1).c_str()); };
    if (a.rfind("--record=", 0) == 0) factory.setOption(qvString(u"record"), value(), 0);
    else if (a == "--incremental") incremental = 1;
    else if (a.rfind("--window=", 0) == 0) factory.setOption(qvString(u"window"), value(), 0);
    else if (a == "--flatten") factory.setOption(qvString(u"flatten"), qvString(u"1"), 0);
    else if (a.rfind("--attributes=", 0) == 0) factory.setOption(qvString(u"attributes"), value(), 0);
    else if (a.rfind("--start=", 0) == 0)
      factory.setOption(qvString(u"startNode"), qvString(u"kivosom(") + value() + qvString(u")"), 0);
    else file = argv[i];
  }
  if (!file) return 2;
  qvStreamFile in;
  in.Open(qvString(file), qvFileMode::ReadBinary());
  qvDomDocument doc = incremental ? qvDomDocument::createDocument(in) : qvDomDocument::load(in, 0);
  // The incremental document is advanced once here, before its top element is asked for below.
  if (incremental) doc.loadToNextElement(nullptr);
  KivoNode none;
  qvDomNode top = doc.getDocumentElement();
  KivoDataModel model(factory.newModel(none, top));
  model.getImpl()->loadChildren(top, qvString());
  KivoDataWindow window = model.getDataWindow();
  // record(0) is the current record. Moving on by one past the last record leaves the window
  // undefined, which ends the loop.
  while (window.isDefined()) {
    std::printf("record %u\n", window.currentRecordNumber());
    printValues(window.record(0));
    window.moveCurrentRecord(1);
  }
  return 0;
}

int save(int argc, char** argv) {
  if (argc != 5 || std::strncmp(argv[2], "--format=", 9) != 0) return 2;
  // Just the one character after "--format=" is looked at: '1' selects kPackage and anything else
  // kPlain.
  const int format = argv[2][9] == '1';
  KivoDataModelFactory factory;
  qvDomDocument doc = qvDomDocument::load(qvString(argv[3]), 0);
  KivoNode none;
  qvDomNode top = doc.getDocumentElement();
  KivoDataModel model(factory.newModel(none, top));
  model.getImpl()->loadChildren(top, qvString());
  model.setSaveFormat(format ? KivoDataModel::kPackage : KivoDataModel::kPlain);
  // preSave comes after the format is chosen, and the document to write is then taken from the
  // model, not from doc.
  model.getImpl()->preSave();
  qvDomDocument out = model.getImpl()->domDocument();
  out.saveAs(qvString(argv[4]), qvString(u"UTF-8"), out, qvDomDocument::kSimple);
  return 0;
}

}  // namespace

// Exit codes are 0 for success, 1 for a raised qvExFull and 2 for wrong usage, including a dump
// without a file name.
int main(int argc, char** argv) {
  if (argc < 2) return 2;
  try {
    if (std::strcmp(argv[1], "dump") == 0) return dump(argc, argv);
    if (std::strcmp(argv[1], "save") == 0) return save(argc, argv);
  } catch (const qvExFull& e) {
    std::printf("error %u\n", static_cast<unsigned>(e.FirstResId()));
    return 1;
  }
  return 2;
}
