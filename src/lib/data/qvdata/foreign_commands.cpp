// qvdata xml and ole-list: data files as XML data packages, and the OLE objects a data
// file carries.
#include <cstdio>
#include <cstdlib>

#include "lib/data/qvdata/cli.h"
#include "lib/data/qvdata/commands.h"
#include "lib/data/qvdtl52.h"

using namespace qvDataCli;

namespace {

// One line for each OLE object: its record, its field ("-" for none), linked or embedded,
// its form, aspect, size and sub-stream ("-" for in-line data).
void ListOle(qvDataNode* n, int& record, const std::string& field) {
  if (n->IsTransaction()) ++record;
  qvDataNode* foreign = n;
  std::string name = field;
  if (n->IsField()) {
    foreign = static_cast<qvDataFieldNode*>(n)->FieldForeignNode();
    name = Utf8(static_cast<qvDataFieldNode*>(n)->FieldName());
  }
  if (foreign && foreign->Type() == qvDataType::kOle) {
    auto* ole = static_cast<qvDataOle*>(foreign);
    const std::string stream = ole->StreamName().IsEmpty() ? "-" : Utf8(ole->StreamName());
    std::printf("record %d %s %s form %d aspect %d size %u stream %s\n", record, name.c_str(),
                ole->Link() ? "linked" : "embedded", static_cast<int>(ole->Format()), static_cast<int>(ole->Aspect()),
                qvDataBlobSize(ole->Blob()), stream.c_str());
  }
  if (auto* interior = dynamic_cast<qvIntDataNode*>(n)) {
    qvDataNodeIter it(interior);
    for (qvDataNode* c = it.First(); c; c = it.Next()) ListOle(c, record, "-");
  }
}

}  // namespace

int QvDataXml(const std::vector<std::string>& args) {
  const int type = std::atoi(Option(args, "--type", "0").c_str());
  if (args.size() < 4 || (type != kDataFileXML && type != kDataFileXMLOneSubform))
    return std::fprintf(stderr, "usage: qvdata xml IN OUT --type 6|7\n"), 2;
  return Run([&] {
    qvDataFile file(qvFileId(FromUtf8(args[0])), nullptr);
    file.DataSet()->RefuseUnheld(static_cast<qvDataFileType>(type));
    file.SaveCopy(qvFileId(FromUtf8(args[1])), static_cast<qvDataFileType>(type));
  });
}

int QvDataOleList(const std::vector<std::string>& args) {
  if (args.size() != 1) return std::fprintf(stderr, "usage: qvdata ole-list FILE\n"), 2;
  return Run([&] {
    qvDataFile file(qvFileId(FromUtf8(args[0])), nullptr);
    int record = 0;
    ListOle(file.DataSet(), record, "-");
  });
}
