// PDF pages: one page object and one compressed content stream per PAGE record, the
// Resources object shared by the pages of a form, and the balanced pages tree.
//
// A page is written as
//   P 0 obj <<  /Type /Page
//               /Parent      99999 0 R     23 bytes, patched in place once the tree is known
//               /Resources R 0 R  /MediaBox [l b r t]  /Contents C 0 R  >>
//   C 0 obj << /Length L 0 R /Filter /FlateDecode >> stream ... endstream
//   L 0 obj <compressed byte count>
// The tree is built from the page array alone: the pages are grouped K at a time
// (MaxPagesTreeNodeKids) into nodes, the nodes K at a time into the next level, until
// one node is left, which takes the pages root number reserved with the catalog.
#include <iterator>

#include "printagent/drivers/pdf_object_text.h"
#include "printagent/drivers/pdf_pass.h"
#include "runtime/log.h"

namespace pdf {

namespace {

std::string ParentLine(int32_t node) { return "/Parent " + PadNum(node, 10, ' ') + " 0 R\n"; }

}  // namespace

bool PDFWriter::HandlePAGE() {
  if (contentOpen_ && !ClosePageContent()) return false;
  MsgReportStrInt(522, "Processing Page ", static_cast<int>(pages_.size() + 1));
  if (resourcesPending_) {
    if (!WriteResourcesObject()) return false;
    resourcesPending_ = false;
  }
  if (resources_ == 0) {
    // A page outside any form would refer to a Resources object that does not exist.
    MsgReport(535);
    return false;
  }
  int64_t box[4] = {0, 0, 0, 0};
  std::string_view text = arg_;
  for (int64_t& v : box)
    if (!ReadLong(text, v)) break;

  // The page object's text is made on the stack: 80 bytes of words, two object numbers
  // and the four numbers of the box. Its "/Parent" line is a placeholder made by
  // ParentLine, so that it has the width of every node's line patched over it once the
  // tree is known.
  static const std::string kParentPlaceholder = ParentLine(99999);
  int32_t page = NewObjectNumber();
  if (!BeginObject(page)) return false;
  contents_ = NewObjectNumber();
  if (!Write("<<\n/Type /Page\n") || !PDFSavePage(page)) return false;
  ObjectText<80 + 6 * kNumberRoom> dict;
  dict << kParentPlaceholder << "/Resources " << resources_ << " 0 R\n/MediaBox [" << box[0] << " " << box[1] << " "
       << box[2] << " " << box[3] << "]\n/Contents " << contents_ << " 0 R\n>>\nendobj\n";
  if (!Write(dict.view())) return false;

  length_ = NewObjectNumber();
  ObjectText<45 + kNumberRoom> stream;
  stream << "<</Length " << length_ << " 0 R /Filter /FlateDecode>>\nstream\n";
  if (!BeginObject(contents_) || !Write(stream.view()) || !StartCompression()) return false;
  contentOpen_ = true;
  return true;
}

bool PDFWriter::HandlePGCT() { return !contentOpen_ || ClosePageContent(); }

bool PDFWriter::ClosePageContent() {
  // A compressor error is reported; the page's objects are finished all the same.
  EndCompression();
  contentOpen_ = false;
  ObjectText<8 + kNumberRoom> length;
  length << streamBytes_ << "\nendobj\n";
  return Write("\nendstream\nendobj\n") && BeginObject(length_) && Write(length.view());
}

std::string PDFWriter::ResourceEntries(bool withForms) const {
  std::string text = "/ProcSet [/PDF /ImageB /ImageC /ImageI ";
  if (!fonts_.empty()) text += "/Text ";
  text += "]\n";
  if (!fonts_.empty()) {
    text += "/Font<<";
    for (const NamedObject& f : fonts_) text += f.name + " " + Num(f.number) + " 0 R ";
    text += ">>\n";
  }
  if (!images_.empty() || (withForms && !forms_.empty())) {
    text += "/XObject<<";
    for (const NamedObject& i : images_) text += "/" + i.name + " " + Num(i.number) + " 0 R ";
    if (withForms)
      for (const NamedObject& f : forms_) text += "/" + f.name + " " + Num(f.number) + " 0 R ";
    text += ">>\n";
  }
  return text;
}

bool PDFWriter::WriteResourcesObject() {
  resources_ = NewObjectNumber();
  return BeginObject(resources_) && Write("<<\n" + ResourceEntries(true) + ">>\nendobj\n");
}

bool PDFWriter::PDFSavePage(int32_t number) {
  int64_t offset;
  if (!CurrentOffset(offset)) return false;
  try {
    pages_.push_back(PageEntry{number, offset});
  } catch (const std::bad_alloc&) {
    MsgReportStr(-163, pages_.empty() ? "PDFSavePage - not enough memory to create Page Array"
                                      : "PDFSavePage - failed to extend Page Array");
    return false;
  }
  return true;
}

bool PDFWriter::PDFRecurseIt(const std::vector<PageEntry>& items, const std::vector<int64_t>* leafCounts) {
  const std::size_t k = static_cast<std::size_t>(settings_.maxPagesTreeNodeKids);
  const std::size_t m = (items.size() + k - 1) / k;
  std::vector<PageEntry> parents;
  std::vector<int64_t> leaves;
  if (m > 1) {
    try {
      parents.reserve(m);
    } catch (const std::bad_alloc&) {
      MsgReportStr(-163, "PDFRecurseIt - not enough memory for Pages Tree Parents List");
      return false;
    }
    try {
      leaves.reserve(m);
    } catch (const std::bad_alloc&) {
      MsgReportStr(-163, "PDFRecurseIt - not enough memory for Pages Tree Total Leafs List");
      return false;
    }
  }
  std::size_t kids = 0;
  int64_t leafSum = 0;
  int32_t node = 0;
  auto finish = [&]() -> bool {
    int64_t count = leafCounts ? leafSum : static_cast<int64_t>(kids);
    std::string text = "]\n/Count " + Num(count) + "\n";
    if (m > 1) {
      int64_t offset;
      if (!Write(text) || !CurrentOffset(offset)) return false;
      leaves.push_back(count);
      parents.push_back(PageEntry{node, offset});
      text = ParentLine(0);
    }
    kids = 0;
    leafSum = 0;
    return Write(text + ">>\nendobj\n");
  };
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (kids == 0) {
      node = m > 1 ? NewObjectNumber() : pagesRoot_;
      if (!BeginObject(node) || !Write("<<\n/Type /Pages\n/Kids [")) return false;
    }
    if (!Write(Num(items[i].number) + " 0 R ")) return false;
    ++kids;
    if (leafCounts) leafSum += (*leafCounts)[i];
    if (!PatchAt(items[i].parentOffset, ParentLine(node))) return false;
    if (kids == k && !finish()) return false;
  }
  if (kids > 0 && !finish()) return false;
  return m <= 1 || PDFRecurseIt(parents, &leaves);
}

bool PDFWriter::WritePagesTree() { return pages_.empty() || PDFRecurseIt(pages_, nullptr); }

}  // namespace pdf
