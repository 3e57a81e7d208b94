// Property sets in compound files: the summary information as olefile and gsf listprops
// read it, values of every kind back through this reader, and the values themselves.
#include "lib/platform/property_set.h"
#include "lib/platform/property_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "lib/platform/stream_file.h"
#include "lib/platform/struct_file.h"
#include "raised_ids.h"
#include "scratch_dir.h"

namespace fs = std::filesystem;

namespace {


// Runs a shell command and collects its standard output, which lets the tests compare what outside
// tools print about a file written here. The tests write a property set into a structured file,
// commit it, close the file and then read it again, through those tools or through a second
// qvPropertySet. A set works on an open structured file, and the mode it was opened with decides
// whether it can be changed. Other tests check how values copy their texts and how a set kept as a
// storage is read.
std::string PropertyShell(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  char buf[4096];
  for (size_t n; p && (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  if (p) ::pclose(p);
  return out;
}

// Opens an existing file for both reading and writing, which the deletion below needs.
const qvFileMode kPropReadWrite(qvFileMode::kReadWrite, qvFileMode::kBinary, qvFileMode::kNoRule,
                                qvFileMode::kPermanent);

TEST(QvPropertySet, SummaryInformationForOtherReaders) {
  ScratchDir dir("qvprops");
  {
    qvStructuredFile file;
    file.Open(dir.Name("summary.cfb"), qvFileMode::WriteBinary());
    qvPropertySet set{qvUniqueId(qvUniqueId::SummaryInformationId())};
    // The name is a control character followed by the 18 letters of "SummaryInformation", so 19 in
    // all.
    EXPECT_EQ(set.Name().Length(), 19u);
    set.Open(file, qvFileMode::WriteBinary());
    struct {
      const char16_t* name;
      const char* text;
    } const texts[] = {{u"FormName", "Order form"},
                       {u"Designer", "A. Designer"},
                       {u"Description", "Orders of the week"},
                       {u"Version", "7"}};
    for (const auto& t : texts) {
      // The set turns a name into a fixed id, "FormName" into 2 and "Designer" into 4, and other
      // readers go by these ids: olefile shows the first as the title and the second as the
      // author.
      const qvPropertyId id(set.GetSummaryInfoPID(qvString(t.name)), qvString(t.name), qvPropChar);
      EXPECT_EQ(set.SetProperty(id, qvPropertyValue(t.text)), 1);
    }
    // Saved with an empty name, so the tools list it as gsf:page-count and not under a name from
    // the set.
    EXPECT_EQ(set.SetProperty(qvPropertyId(set.GetPageCountPID(), qvString(u""), qvPropS32), qvPropertyValue(3l)), 1);
    // The id is 0 and its type empty, yet the whole set is written: the five properties set above
    // all turn up in the tools' output.
    EXPECT_EQ(set.CommitProperty(qvPropertyId(0, qvString(u""), qvPropEmpty)), 1);
    file.Close();
  }
  const std::string meta =
      PropertyShell("/usr/bin/python3 -c \"import olefile,sys; m=olefile.OleFileIO(sys.argv[1]).get_metadata(); "
                    "print(m.title.decode(), m.author.decode(), m.comments.decode(), m.revision_number.decode(), "
                    "m.num_pages, sep='|')\" " +
                    dir.Path("summary.cfb"));
  EXPECT_EQ(meta, "Order form|A. Designer|Orders of the week|7|3\n");
  // libgsf names the properties by the set's dictionary.
  EXPECT_EQ(PropertyShell("gsf listprops " + dir.Path("summary.cfb") + " 2>&1"),
            "Description\nDesigner\nFormName\nVersion\ngsf:page-count\nmsole:codepage\n");
  // Error output is merged in, so a complaint from gsf would make the comparison fail and show up
  // in the message. The text values come out in quotes, the page count as a bare number.
  EXPECT_EQ(PropertyShell("gsf props " + dir.Path("summary.cfb") + " FormName Designer Description gsf:page-count 2>&1"),
            "FormName: \t= \"Order form\"\nDesigner: \t= \"A. Designer\"\nDescription: \t= \"Orders of the week\"\n"
            "gsf:page-count: \t= 3\n");
}

TEST(QvPropertySet, EveryKindComesBack) {
  ScratchDir dir("qvprops");
  const unsigned char clip[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  struct Kind {
    int32_t id;
    qvPropertyValue value;
  };
  // The constructor picks the kind from the C++ type: a plain int such as 1 makes a Bool, while
  // -70000l makes an S32. The unsigned values 200, 60000 and 4000000000 lie above the signed range
  // of their width, so a reader that treated them as signed would be caught.
  const Kind kinds[] = {
      {.id = 2, .value = qvPropertyValue(static_cast<unsigned char>(200))},
      {.id = 3, .value = qvPropertyValue(static_cast<short>(-300))},
      {.id = 4, .value = qvPropertyValue(static_cast<unsigned short>(60000))},
      {.id = 5, .value = qvPropertyValue(-70000l)},
      {.id = 6, .value = qvPropertyValue(4000000000ul)},
      {.id = 7, .value = qvPropertyValue(1)},
      {.id = 8, .value = qvPropertyValue(1.5f)},
      {.id = 9, .value = qvPropertyValue(-2.25)},
      {.id = 10, .value = qvPropertyValue("eight-bit text")},
      {.id = 11, .value = qvPropertyValue(u"wide text \u20ac")},
      {.id = 13, .value = qvPropertyValue(clip, 10)},
  };
  const qvUniqueId format(qvString(u"\u0005AbcdefghIjklmnopQrstuvwxYa"));
  // Makes sure that the text was accepted as an id; a null format would make the rest of the test
  // meaningless.
  ASSERT_FALSE(format.IsNull());
  {
    qvStructuredFile file;
    file.Open(dir.Name("kinds.cfb"), qvFileMode::WriteBinary());
    qvPropertySet set(format);
    set.Open(file, qvFileMode::WriteBinary());
    for (const Kind& k : kinds) set.SetProperty(qvPropertyId(k.id, qvString(u"name"), k.value.GetType()), k.value);
    // Kinds that are not stored: the call succeeds and nothing is written.
    EXPECT_EQ(set.SetProperty(qvPropertyId(20, qvString(u""), qvPropS8), qvPropertyValue('x')), 1);
    set.CommitProperty(qvPropertyId(0, qvString(u""), qvPropEmpty));
    set.CommitProperty(qvPropertyId(0, qvString(u""), qvPropEmpty));  // again: the same set
    file.Close();
  }
  {  // an open set keeps its file open
    qvStructuredFile file;
    file.Open(dir.Name("kinds.cfb"), qvFileMode::ReadBinary());
    qvPropertySet set(format);
    set.Open(file, qvFileMode::ReadBinary());
    for (size_t i = 0; i < std::size(kinds); ++i) {
      qvPropertyValue back;
      // The id alone finds the property. The name is empty and the type left open, so the kind
      // checked next comes from the file.
      set.GetProperty(qvPropertyId(kinds[i].id, qvString(u""), qvPropEmpty), back);
      const qvPropertyValue& want = kinds[i].value;
      // The switch chooses the getter by the wanted kind, so the kinds must agree before a value
      // is read.
      ASSERT_EQ(back.GetType(), want.GetType()) << i;
      switch (want.GetType()) {
        case qvPropChar: EXPECT_STREQ(back.GetCHAR(), want.GetCHAR()) << i; break;
        case qvPropWChar: EXPECT_EQ(qvString(back.GetWCHAR()).Equals(want.GetWCHAR()), 1) << i; break;
        case qvPropClipData:
          // The size is asserted first so that memcmp cannot run past the end of the data.
          ASSERT_EQ(back.GetQVCLIPDATA().size, 10u);
          EXPECT_EQ(std::memcmp(back.GetQVCLIPDATA().data, clip, 10), 0);
          break;
        case qvPropFloat: EXPECT_EQ(back.GetFLOAT(), want.GetFLOAT()) << i; break;
        case qvPropDouble: EXPECT_EQ(back.GetDOUBLE(), want.GetDOUBLE()) << i; break;
        case qvPropU8: EXPECT_EQ(back.GetQVU8(), want.GetQVU8()) << i; break;
        case qvPropS16: EXPECT_EQ(back.GetQVS16(), want.GetQVS16()) << i; break;
        case qvPropU16: EXPECT_EQ(back.GetQVU16(), want.GetQVU16()) << i; break;
        // S32, U32 and Bool end up here, both sides read through the same unsigned 32-bit getter.
        default: EXPECT_EQ(back.GetQVU32(), want.GetQVU32()) << i;
      }
    }
    // Starts out as an S32 so that a lookup that finds nothing can be seen to leave the value as
    // it was.
    qvPropertyValue untouched(5l);
    set.GetProperty(qvPropertyId(20, qvString(u""), qvPropS8), untouched);  // never stored
    EXPECT_EQ(untouched.GetType(), qvPropS32);
    // The set was opened for reading: nothing can be written to it.
    EXPECT_EQ(RaisedIds([&] { set.SetProperty(qvPropertyId(2, qvString(u""), qvPropU8), qvPropertyValue(1)); })[0], 16657);
    EXPECT_EQ(RaisedIds([&] { set.CommitProperty(qvPropertyId(2, qvString(u""), qvPropU8)); })[0], 16660);
    // Opening a set that the file does not hold raises an error and leaves the object unopened. On
    // such a set SetProperty quietly answers 0, while asking for the page count id raises an
    // error.
    qvPropertySet missing{qvUniqueId(qvUniqueId::DocumentSummaryInformationId())};
    EXPECT_EQ(RaisedIds([&] { missing.Open(file, qvFileMode::ReadBinary()); })[0], 16669);
    EXPECT_EQ(missing.SetProperty(qvPropertyId(2, qvString(u""), qvPropU8), qvPropertyValue(1)), 0);
    EXPECT_EQ(RaisedIds([&] { missing.GetPageCountPID(); })[0], 16656);
    file.Close();
  }

  // Deleting the set deletes its element.
  qvStructuredFile rw;
  // The reading set and its file went out of scope with the block above, so the file can be opened
  // again for the change.
  rw.Open(dir.Name("kinds.cfb"), kPropReadWrite);
  rw.DeletePropertySet(format);
  qvArray<qvString> names;
  rw.Enumerate(names);
  // The set was the only element in the file, so nothing is left to list.
  EXPECT_EQ(names.Count(), 0u);
  rw.Close();
}

TEST(QvPropertySet, ValuesOwnTheirCopies) {
  qvPropertyValue text("first");
  qvPropertyValue copy = text;
  text.SetCHAR("second");
  // The copy has its own text; if the two shared one, it would read "second" or point at released
  // memory.
  EXPECT_STREQ(copy.GetCHAR(), "first");
  text.SetQVS32(4);  // the text goes (the sanitizer would see it leak)
  EXPECT_EQ(text.GetQVS32(), 4);
  qvPropertyValue self("kept");
  qvPropertyValue& alias = self;
  // Assigning a value to itself must not release the text before it has been copied.
  self = alias;
  EXPECT_STREQ(self.GetCHAR(), "kept");
  // The argument points into the value's own text, so the setter has to copy it before letting the
  // old one go.
  self.SetCHAR(self.GetCHAR());
  EXPECT_STREQ(self.GetCHAR(), "kept");

  // Built from the stream name instead of an id; the name has to lead back to the same id as the
  // constant.
  qvPropertySet set(qvString(u"\u0005SummaryInformation"));
  EXPECT_TRUE(set.Id() == qvUniqueId::SummaryInformationId());
  EXPECT_EQ(set.IsOpen(), 0);
  qvPropertyValue v(1);
  // Reading from a set that was never opened raises nothing and leaves v as it was, a Bool.
  set.GetProperty(qvPropertyId(2, qvString(u""), qvPropBool), v);
  EXPECT_EQ(v.GetType(), qvPropBool);

  // The base class leaves these four methods open. They are filled in only so that an object can
  // be made and its id lookups called.
  struct Summary : qvPropertySetImpl {
    void Get(const qvPropertyId&, qvPropertyValue&) override {}
    int Set(const qvPropertyId&, const qvPropertyValue&) override { return 1; }
    int Delete(const qvPropertyId&) override { return 1; }
    int Commit(const qvPropertyId&) override { return 1; }
  } ids;
  EXPECT_EQ(ids.SummaryInfoPID(qvString(u"Designer")), 4);
  // Names are matched without regard to case; a name that is not in the table, such as "Author",
  // gives 0.
  EXPECT_EQ(ids.SummaryInfoPID(qvString(u"formname")), 2);
  EXPECT_EQ(ids.SummaryInfoPID(qvString(u"Author")), 0);
  EXPECT_EQ(ids.ThumbNailPID(), 17);
  EXPECT_EQ(ids.AppNamePID(), 18);
}

}  // namespace

namespace {

// A set kept the non-simple way, as a storage holding "CONTENTS", is read too.
TEST(QvPropertySet, NonSimpleSetsAreRead) {
  ScratchDir dir("qvprops");
  PropertyTable table;
  const std::string text = "kept in CONTENTS";
  // The value as it stands in the stream: four bytes for the type, 30, which reads back as
  // eight-bit text, then four for the length, lowest byte first. The length counts the closing
  // nul: 16 + 1 = 17.
  std::vector<unsigned char> value = {30, 0, 0, 0, static_cast<unsigned char>(text.size() + 1), 0, 0, 0};
  value.insert(value.end(), text.begin(), text.end());
  value.push_back(0);
  table.values[2] = value;
  const std::vector<unsigned char> stream = WritePropertySet(table, qvUniqueId::SummaryInformationId());
  {
    qvStructuredFile file, set;
    file.Open(dir.Name("nonsimple.cfb"), qvFileMode::WriteBinary());
    // The storage gets the name that a simple set's stream would have, so the reader must notice
    // which of the two it has found. Here set is a structured file, not a property set.
    file.OpenStruct(qvString(qvUniqueId(qvUniqueId::SummaryInformationId())), qvFileMode::WriteBinary(), set);
    qvStreamFile contents;
    set.OpenStream(qvString(u"CONTENTS"), qvFileMode::WriteBinary(), contents);
    contents.Write(static_cast<const void*>(stream.data()), static_cast<uint32_t>(stream.size()));
    // Closed from the inside out: the stream, the storage that holds it, then the file.
    contents.Close();
    set.Close();
    file.Close();
  }
  qvStructuredFile file;
  file.Open(dir.Name("nonsimple.cfb"), qvFileMode::ReadBinary());
  {
    qvPropertySet set{qvUniqueId(qvUniqueId::SummaryInformationId())};
    // The same call as for a simple set; the caller does not say which form the file uses.
    set.Open(file, qvFileMode::ReadBinary());
    qvPropertyValue v;
    set.GetProperty(qvPropertyId(2, qvString(u""), qvPropChar), v);
    EXPECT_STREQ(v.GetCHAR(), text.c_str());
  }
  file.Close();
}

}  // namespace
