// Copying a data file to another in a text type without holding its tree: the nodes of
// the top level are read, written and freed one at a time (qvDataSet::ParseWriting). What
// is written is what SaveCopy writes after the whole file is read, or nothing: a file whose
// head needs the whole tree is left to the caller, the part written dropped.
#include "lib/data/data_file.h"
#include "lib/data/data_set.h"
#include "lib/platform/atomic_output.h"
#include "lib/platform/security.h"

// The types SaveCopy writes as plain text lines without a security layer.
int qvDataFile::CopiesStreamed(qvDataFileType type) const {
  return type == kDataFileImplicit || type == kDataFileGroups ||
         ((type == kDataFileExplicit || type == kDataFileLikeImplicit) && !saveStructured_);
}

int qvDataFile::CopyStreamed(const qvFileId& in, const qvFileId& out, qvDataFileType type) {
  if (!CopiesStreamed(type) || in.IsStructured() || stream_.File()) return 0;
  FileOpen(in);
  RefuseReadOnly(out);
  qvAtomicOutput output((qvString(out)));
  if (!CopyStreamed(file_.get(), &output.Stream(), type)) return 0;
  output.Commit();
  return 1;
}

int qvDataFile::CopyStreamed(qvStreamFile* in, qvStreamFile* out, qvDataFileType type) {
  if (!CopiesStreamed(type) || stream_.File()) return 0;
  // As Open reads a stream, up to the parse.
  in->PushTransformer(qvSecureReadStreamTransformer(*security_));
  stream_.File(in);
  marked_ = ReadPrefixMarked();
  if (stream_.Prefix() == u'<') return 0;
  InstallCodePage();
  readPrefix_ = writePrefix_ = stream_.Prefix();
  // As writeFile writes the tree.
  qvDataStreamFile writer(writePrefix_, this, out);
  PrepareOutput(writer, type);
  if (!set_->ParseWriting(stream_, writer, type, refuseUnheld_)) return 0;
  writer.Flush();
  return 1;
}
