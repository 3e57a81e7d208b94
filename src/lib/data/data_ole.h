// qvDataOle: an OLE object embedded in or linked to a filled form. The object's bytes are
// carried opaque: they are never activated or interpreted, only kept and written back.
//
// Command lines (words: linked 20527 "olelink", embedded 20528 "oleobject", second-form
// keyword 20543, in-line data 20541; sizes in hundredths of a millimetre):
//
//   first form, embedded:  ^oleobject ASPECT WIDTH HEIGHT
//   first form, linked:    ^olelink ASPECT LINKFILE
//                          ICONFILE ICONINDEX LABEL          (no data lines follow)
//   second form:           ^oleobject|^olelink KEYWORD LEFT TOP RIGHT BOTTOM ASPECT
//                          (raw span values of the process default unit)
//   data in a compound document (data format other than 1):
//                          ^blob OleObject_N
//   data in-line (a plain file, or data format 1):
//                          ^oledata SIZE
//                          the bytes as encoded-string lines (80 bytes a line)
//
// Sub-stream OleObject_N (N from a process-wide counter, never reused):
//
//   part   form
//   0      signed number 0 (variable-length)
//   size   4 bytes, little-endian
//   data   size bytes
//   (an older layout has the size as the first signed number, not 0, and no 4-byte size)
//
// Archive record (FileSave, FileRead):
//
//   { [type id 0x500e] | foreign node record (foreign_node.h) | version 0 | WIDTH HEIGHT X Y
//     (span records) | link | aspect | icon index | 0 | size  (signed numbers) |
//     "F" (0x46) bytes until the record holds 185 bytes | size data bytes }
//
// The binary block of GetBinary is the layout of foreign_node.h around that record (with
// its type id), sized from the record as written.
//
// Sizes from files are outside input: an in-line size above the setting MaxOleSize
// (default 256 MiB), a negative size, a sub-stream size past the sub-stream's end and
// in-line data that decode to another length give 20542, before the object is allocated.
#pragma once

#include <memory>

#include "lib/core/blob.h"
#include "lib/core/qvgeometry.h"
#include "lib/core/qvunitspan.h"
#include "lib/data/foreign_node.h"

class qvDataOle : public qvDataForeignNode {
 public:
  enum DrawAspect : int32_t { kAspectContent = 1, kAspectThumbnail = 2, kAspectIcon = 4, kAspectDocPrint = 8 };

  explicit qvDataOle(qvDataForeignAppObj* app = nullptr) : qvDataForeignNode(app) {}
  explicit qvDataOle(const qvRegObj&);
  // The copy holds a blob of its own with the same bytes.
  qvDataOle(const qvDataOle& o) : qvDataForeignNode(o) { CopyFields(o); }
  qvDataOle& operator=(const qvDataOle& o);
  ~qvDataOle() override = default;

  qvObj* NewInstance() const override { return new qvDataOle(); }
  uint16_t Type() const override { return qvDataType::kOle; }
  int IsDerivedFrom(uint16_t type) const override {
    return type == qvDataType::kOle || qvDataForeignNode::IsDerivedFrom(type);
  }
  qvDataNode* Clone() const override { return new qvDataOle(*this); }
  void Output(qvDataStreamFile& stream, qvDataFileType type) const override;
  qvBlob* GetBinary() const override;
  void FileSave(qvStreamFile* f, unsigned long flags) const override;
  void FileRead(qvStreamFile* f) override;

  // The factory of both OLE command words.
  static qvDataNode* CmdOle(qvDataStreamFile& stream, const qvString& word);
  // The largest in-line object read: the setting MaxOleSize, 256 MiB by default.
  static int32_t MaxOleSize();

  const qvUnitSpan& Width() const { return width_; }
  const qvUnitSpan& Height() const { return height_; }
  const qvUnitSpan& X() const { return x_; }
  const qvUnitSpan& Y() const { return y_; }
  void Width(const qvUnitSpan& v) { width_ = v; }
  void Height(const qvUnitSpan& v) { height_ = v; }
  void X(const qvUnitSpan& v) { x_ = v; }
  void Y(const qvUnitSpan& v) { y_ = v; }
  int Link() const { return link_; }
  void Link(int l) { link_ = l; }
  const qvString& LinkFile() const { return linkFile_; }
  void LinkFile(const qvString& s) { linkFile_ = s; }
  const qvString& IconFile() const { return iconFile_; }
  void IconFile(const qvString& s) { iconFile_ = s; }
  const qvString& Label() const { return label_; }
  void Label(const qvString& s) { label_ = s; }
  DrawAspect Aspect() const { return aspect_; }
  void Aspect(DrawAspect a) { aspect_ = a; }
  int32_t IconIndex() const { return iconIndex_; }
  void IconIndex(int32_t i) { iconIndex_ = i; }
  // The object's data; a node without a blob holds 0 bytes.
  qvBlob* Blob() const { return blob_.get(); }
  // Takes b, deleting the blob held before.
  void Blob(qvBlob* b) { blob_.reset(b); }
  qvCoordPair LoadLoc() const { return qvCoordPair(x_, y_); }
  // The sub-stream name of the data as last read or written; empty for in-line data.
  const qvString& StreamName() const { return streamName_; }

 private:
  void CopyFields(const qvDataOle& o);
  void LoadOleData(qvDataStreamFile& stream);
  void SaveOleData(qvDataStreamFile& stream, qvDataFormat form) const;

  qvUnitSpan width_, height_, x_, y_;
  int link_ = 0;
  qvString iconFile_{u""};
  qvString linkFile_{u""};
  qvString label_{u""};
  DrawAspect aspect_ = kAspectIcon;
  int32_t iconIndex_ = 0;
  std::unique_ptr<qvBlob> blob_;
  mutable qvString streamName_{u""};
};
