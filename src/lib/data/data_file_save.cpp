// Writing a data file: the tree in each file type onto a stream, and to files written
// whole. A save never loses the old content: the new one goes to a temporary file beside
// the target, is synced and renamed over it, and the data file is then bound to the new
// file; a save that fails leaves the old file and the binding as they were.
#include <memory>

#include "lib/core/charconv.h"
#include "lib/core/qvexception.h"
#include "lib/data/command_nodes.h"
#include "lib/data/data_file.h"
#include "lib/data/data_set.h"
#include "lib/data/data_trans.h"
#include "lib/data/data_xml.h"
#include "lib/platform/atomic_output.h"
#include "lib/platform/environment.h"
#include "lib/platform/memory_stream.h"
#include "lib/platform/security.h"
#include "lib/platform/struct_file.h"

namespace {

int IsLikeImplicit(qvDataFileType type) { return type == kDataFileImplicit || type == kDataFileGroups; }

}  // namespace

void qvDataFile::writeFile(qvStreamFile* file, qvSecurityContext& context, qvDataFileType type, int secureLayer) {
  if (type == kDataFileXML || type == kDataFileXMLOneSubform) {
    WriteXml(file, type);
    return;
  }
  if (type == kDataFileArchive) {
    set_->Serialize(file, 0);
    file->Flush();
    return;
  }
  const int secure = secureLayer && !IsLikeImplicit(type) && saveStructured_;
  if (secure) file->PushTransformer(qvSecureWriteStreamTransformer(context));
  qvDataStreamFile out(writePrefix_, this, file);
  PrepareOutput(out, type);
  set_->Output(out, type);
  if (secure) file->PopTransformer();
  out.Flush();
}

void qvDataFile::PrepareOutput(qvDataStreamFile& out, qvDataFileType) {
  out.DataApplication(qvDataObj::DataApplication());
  out.MemoryStream(stream_.MemoryStream());
  // A set that has no symbol set of its own (read from XML, or made in memory) holds
  // Unicode text: it is written in UTF-8, which holds all of it, as the print agent reads
  // it from the "^symbolset UTF8" line.
  if (!LookupDataSymbolSet()) set_->SymbolSet(new qvDataSymbolSet(qvString(u"UTF-8")));
  out.CharConverter(LookupDataSymbolSet()->Converter());
}

void qvDataFile::WriteXml(qvStreamFile* file, qvDataFileType type) {
  if (type == kDataFileXMLOneSubform) set_->OneSubform();
  if (!xml_) xml_ = std::make_unique<qvDataXML>();
  const std::unique_ptr<qvCharConverter> utf8(qvCharConverter::Default()->Clone(u"UTF-8"));
  file->CharConverter(utf8.get());
  xml_->SaveXmlFile(file, set_.get(), type);
  file->Flush();
}

void qvDataFile::RefuseReadOnly(const qvFileId& id) {
  // A read-only file is the user's word that it stays as it is: it is not replaced.
  if (id.Exists() && id.IsReadOnly()) QvExThrow(qvFormat(qvDataMsg::kSaveOverReadOnly) << qvString(id));
}

void qvDataFile::WriteWhole(const qvFileId& id, qvSecurityContext& context, qvDataFileType type, int structured) {
  const qvString name(id);
  RefuseReadOnly(id);
  if (!structured) {
    qvAtomicOutput output(name);
    writeFile(&output.Stream(), context, type);
    output.Commit();
    return;
  }
  qvAtomicOutput output(name, qvAtomicOutput::kNamed);
  {
    qvStructuredFile document;
    document.Open(output.TempName(), qvFileMode::WriteBinary());
    qvStreamFile data;
    // Binary, as a plain file of the type is: the stream inside equals the plain file.
    data.Open(document, StructuredStreamName(), qvFileMode::WriteBinary());
    writeFile(&data, context, type);
    data.Close();
    document.Close();
  }
  output.Commit();
}

void qvDataFile::LoadAll() {
  qvDataNodeIter it(set_.get());
  for (qvDataNode* n = it.First(); n; n = it.Next()) {
  }
}

void qvDataFile::Save(qvDataFileType type, int force) {
  if (!stream_.File()) QvExThrow(qvDataMsg::kNoFile);
  if (!force && !set_->HasChanged()) return;
  qvSecurityManager::Unfulfill(*security_);
  qvSecurityManager::FulfillForWrite(*security_);
  const qvString name = FileName();
  // Nothing may be read through the old file once it is gone.
  LoadAll();
  const int structured = type == kDataFileExplicit && saveStructured_;
  WriteWhole(qvFileId(name), *security_, type, structured);
  if (!structured && type != kDataFileArchive) set_->FileType(type);
  ReleaseFiles();
  FileOpen(qvFileId(name));
  stream_.File(file_.get());
}

void qvDataFile::Save(qvSecurityContext& context, qvDataFileType type, int force) {
  *security_ = context;
  Save(type, force);
}

void qvDataFile::SaveAs(const qvFileId& id, qvSecurityContext& context, qvDataFileType type) {
  const qvString name(id);
  const int structured = type == kDataFileExplicit && saveStructured_;
  if (stream_.File() && name.CompareNoCase(FileName()) == 0) {
    *security_ = structured ? context : qvSecurityContext();
    Save(type, 1);
    return;
  }
  LoadAll();
  if (structured) {
    WriteWhole(id, context, type, 1);
    *security_ = context;
  } else {
    qvSecurityContext plain;
    WriteWhole(id, plain, type, 0);
    if (type != kDataFileArchive) set_->FileType(type);
  }
  // The data file stands for the new file from now on, open for reading.
  ReleaseFiles();
  FileOpen(id);
  stream_.File(file_.get());
}

void qvDataFile::SaveAs(qvDataStreamFile& stream, qvSecurityContext&, qvDataFileType type) {
  set_->Output(stream, type);
  stream.Flush();
}

void qvDataFile::SaveCopy(const qvFileId& id, qvDataFileType type) { SaveCopy(id, *security_, type); }

void qvDataFile::SaveCopy(const qvFileId& id, qvSecurityContext& context, qvDataFileType type) {
  const int plain = IsLikeImplicit(type) || type == kDataFileXML || type == kDataFileXMLOneSubform || !saveStructured_;
  WriteWhole(id, context, type, !plain);
}

void qvDataFile::SaveCopy(qvStreamFile* file, qvSecurityContext& context, qvDataFileType type) {
  writeFile(file, context, type);
}

void qvDataFile::SaveAsCD(const qvFileId& id, char16_t delimiter, char16_t quote, int32_t maxLength,
                          qvCollection<qvString>& warnings) {
  qvAtomicOutput output(qvString(id), qvAtomicOutput::kStream, qvFileMode::WriteText());
  output.Stream().CharConverter(qvCharConverter::Default());
  set_->OutputCD(output.Stream(), delimiter, quote, maxLength, warnings);
  output.Commit();
}

void qvDataFile::DataFileAsString(qvString& out, qvDataFileType type) {
  qvMemoryStreamFile memory;
  stream_.MemoryStream(1);
  qvSecurityContext plain;
  writeFile(&memory, plain, type, 0);
  const uint32_t n = memory.Length();
  out = qvString(static_cast<const char*>(memory), n, memory.CharConverter());
}

qvStreamFile* qvDataFile::Create(const qvFileId& id, qvDataFileType type) {
  auto file = std::make_unique<qvStreamFile>();
  file->Open(qvString(id), qvFileMode::WriteBinary());
  set_->FileType(type);
  return file.release();
}
