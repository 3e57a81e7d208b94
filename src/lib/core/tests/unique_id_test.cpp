// Unique ids and their property set names, and generated unique values.
#include "lib/core/unique_id.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <random>

#include "lib/platform/stream_file.h"

namespace {

// Builds a property set name: the unit 5, then rest. The unit is appended by itself because a hex
// escape in a literal would take the letters A and a after it as further digits.
qvString Lead(const char16_t* rest) {
  qvString s(u"");
  s += char16_t{5};
  s += qvString(rest);
  return s;
}

// The generator's sequence is fixed by the standard, so a given seed makes the same ids on each
// run and a failing round can be repeated.
GUID RandomGuid(std::mt19937& gen) {
  GUID g{};
  g.Data1 = static_cast<uint32_t>(gen());
  g.Data2 = static_cast<uint16_t>(gen());
  g.Data3 = static_cast<uint16_t>(gen());
  for (auto& b : g.Data4) b = static_cast<uint8_t>(gen());
  return g;
}

// A name is the unit 5 and 26 digits of 5 bits each, 27 units in all. The digits hold 130 bits for
// the 128 of an id, lowest bits first.
TEST(QvUniqueId, Names) {
  EXPECT_EQ(qvString(qvUniqueId()).Equals(Lead(u"AaaaaaaaAaaaaaaaAaaaaaaaAa")), 1);
  EXPECT_EQ(qvUniqueId(Lead(u"AaaaaaaaAaaaaaaaAaaaaaaaAa")).IsNull(), 1);
  EXPECT_EQ(qvString(qvUniqueId(qvUniqueId::SummaryInformationId())).Equals(Lead(u"SummaryInformation")), 1);
  EXPECT_EQ(qvString(qvUniqueId(qvUniqueId::DocumentSummaryInformationId())).Length(), 27u);
  EXPECT_TRUE(qvUniqueId(Lead(u"summaryinformation")) == qvUniqueId::SummaryInformationId());

  // One bit set, the first of byte 1: group 1 holds bits 5..9, so the id reads "Aia..."
  GUID one{};
  // This is bit 8 of the id, the fourth bit of group 1, so the group's value is 8 and its letter
  // the ninth, i.
  one.Data1 = 0x100;
  EXPECT_EQ(qvString(qvUniqueId(one)).Equals(Lead(u"AiaaaaaaAaaaaaaaAaaaaaaaAa")), 1);

  std::mt19937 gen(34);
  for (int i = 0; i < 200; ++i) {
    const GUID g = RandomGuid(gen);
    qvString name = qvUniqueId(g);
    ASSERT_EQ(name.Length(), 27u) << i;
    EXPECT_TRUE(qvUniqueId(name) == g) << i;
    // Case carries no information in a name, so the upper-case form must read back to the same id.
    name.ToUpper();
    EXPECT_TRUE(qvUniqueId(name) == g) << i;
  }
}

TEST(QvUniqueId, NamesThatAreNone) {
  // The first name has the full 27 units, so its length alone does not give it away. In the
  // fourth, the last digit covers bits 125 to 129, and i = 8 sets bit 128.
  const qvString bad[] = {
      qvString(u"AaaaaaaaAaaaaaaaAaaaaaaaAaa"),  // no leading 5
      Lead(u"AaaaaaaaAaaaaaaaAaaaaaaaA-"),      // outside the alphabet
      Lead(u"AaaaaaaaAaaaaaaaAaaaaaaaA6"),      // 6 is not a digit of it
      Lead(u"AaaaaaaaAaaaaaaaAaaaaaaaAi"),      // sets a bit past the 128
      Lead(u"Aaaa"),                            // short
  };
  for (size_t i = 0; i < std::size(bad); ++i) {
    GUID g{};
    EXPECT_EQ(qvUniqueId::PropertySetNameToGuid(bad[i].Length(),
                                                reinterpret_cast<const unsigned short*>(static_cast<const char16_t*>(bad[i])),
                                                &g),
              0)
        << i;
    // The constructor answers a bad name with a null id, which is also what the valid name of all
    // a digits gives.
    EXPECT_EQ(qvUniqueId(bad[i]).IsNull(), 1) << i;
  }
}

TEST(QvUniqueId, ArchiveForms) {
  char tmpl[] = "/tmp/qvuid-XXXXXX";
  const int fd = ::mkstemp(tmpl);
  ASSERT_GE(fd, 0);
  ::close(fd);
  std::mt19937 gen(7);
  const qvUniqueId id(RandomGuid(gen));
  qvUniqueValue v;
  v.Generate();
  {
    // The two records stand one after the other in the file, so they must be read in the order
    // they were written.
    qvStreamFile out;
    out.Open(qvString(tmpl), qvFileMode::WriteBinary());
    id.Serialize(&out, 0);
    v.Serialize(&out, 0);
    out.Close();
  }
  qvStreamFile in;
  in.Open(qvString(tmpl), qvFileMode::ReadBinary());
  qvUniqueId back;
  qvUniqueValue vback;
  back.Deserialize(&in);
  vback.Deserialize(&in);
  in.Close();
  ::unlink(tmpl);
  EXPECT_TRUE(back == id.GetGUID());
  EXPECT_TRUE(vback == v);
}

TEST(QvUniqueValue, GeneratedInOrder) {
  qvUniqueValue a, b;
  EXPECT_EQ(a.Generated(), 0);
  a.Generate();
  b.Generate();
  EXPECT_NE(a.Sequence(), b.Sequence());
  // The order is checked only when both values carry the same time, where the sequence decides it.
  if (a.Time() == b.Time()) {
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b > a);
  }
  const qvUniqueValue again = a;
  a.Generate();  // once generated it keeps its value
  EXPECT_TRUE(a == again);
  EXPECT_FALSE(a != again);
}

}  // namespace
