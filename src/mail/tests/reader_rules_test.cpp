// The mail reader's text rules: the subject grammar, filter lists, names from mail, the
// allowed senders and the job card in a data file's own encoding.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "lib/core/qvexception.h"

#include "mail/emsrvr.h"

namespace {

TEST(MailReaderRules, Subjects) {
  const struct {
    const char* subject;
    bool packed, jobCard, control;
    const char* type;
  } cases[] = {
      {"^job INVOICE -z1", false, true, false, "INVOICE"},
      {"^JOB INVOICE", false, true, false, "INVOICE"},
      {"^job", false, true, false, ""},
      {"^jobINVOICE", false, true, false, ""},
      {"^job   ORDERS  -x", false, true, false, "ORDERS"},
      {"qvm: track: ORDERS: rest", true, false, false, "ORDERS"},
      {"QVM: returned: track: X1:", true, false, false, "X1"},
      {"qvm: ORDERS", true, false, false, ""},
      {"qvm:", true, false, false, ""},
      {"hello there", false, false, false, ""},
      {"", false, false, false, ""},
      {"^job INVOICE\r\n^job OTHER", false, true, true, "INVOICE\r\n^job"},
      {"^job A\tB", false, true, true, "A\tB"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const qvSrSubject s = QvEmSrvrParseSubject(cases[i].subject);
    EXPECT_EQ(s.packed, cases[i].packed) << "case " << i;
    EXPECT_EQ(s.jobCard, cases[i].jobCard) << "case " << i;
    EXPECT_EQ(s.control, cases[i].control) << "case " << i;
    EXPECT_EQ(s.type, cases[i].type) << "case " << i;
  }
}

TEST(MailReaderRules, TypesThatMayNameASection) {
  const struct {
    const char* type;
    bool valid;
  } cases[] = {{"INVOICE", true}, {"inv_2-b", true}, {"", false},         {"a b", false},
               {"a]b", false},    {"../x", false},   {"settings", false}, {"MESSAGES", false},
               {"Vorlane", false}, {"email", false}};
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(QvEmSrvrValidType(cases[i].type), cases[i].valid) << "case " << i;
}

TEST(MailReaderRules, Filters) {
  const struct {
    const char* list;
    const char* name;
    const char* directory;  // null: no match
  } cases[] = {
      {"*.dat", "a.dat", "/path"},
      {"*.dat", "A.DAT", "/path"},
      {"*.dat", "b.pdf", nullptr},
      {"*.xml=/xml;*.dat", "x.xml", "/xml"},
      {"*.xml=/xml;*.dat", "x.dat", "/path"},
      {" ; *.pdf ;; ", "n.pdf", "/path"},
      {"*.*", "noext", nullptr},
      {"*", "noext", "/path"},
      {"", "a.dat", nullptr},
      {"inv?.dat", "inv1.dat", "/path"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto got = QvEmSrvrMatch(QvEmSrvrParseFilters(cases[i].list), cases[i].name, "/path");
    if (!cases[i].directory) {
      EXPECT_FALSE(got) << "case " << i;
    } else {
      ASSERT_TRUE(got) << "case " << i;
      EXPECT_EQ(*got, cases[i].directory) << "case " << i;
    }
  }
  const auto parsed = QvEmSrvrParseFilters(" *.xml = /x ;*.dat");
  ASSERT_EQ(parsed.size(), 2u);
  EXPECT_EQ(parsed[0].pattern, "*.xml ");
  EXPECT_EQ(parsed[0].directory, " /x");
}

TEST(MailReaderRules, NamesFromMail) {
  // 94 Japanese characters of three bytes each: 82 of them fit beside ".pdf" in 250 bytes.
  std::string japanese;
  for (int i = 0; i < 94; ++i) japanese += "\xE8\xAB\x8B";
  const struct {
    std::string name;
    std::optional<std::string> safe;  // none: refused
  } cases[] = {{"inv.dat", "inv.dat"}, {"../../etc/passwd", "passwd"}, {"C:\\x\\y.pdf", "y.pdf"},
               {"dir/", {}},           {"..", {}},                   {".", {}},
               {"", {}},               {"a\nb.dat", {}},             {"a/..", {}},
               // Hidden names made visible.
               {".dat", "attachment.dat"}, {"..dat", "attachment.dat"}, {".x.pdf", "x.pdf"}, {"...", "attachment"},
               // Too long: cut to 250 bytes, the extension kept, never inside a character.
               {std::string(300, 'a') + ".dat", std::string(246, 'a') + ".dat"},
               {japanese + ".pdf", japanese.substr(0, 82 * 3) + ".pdf"},
               {std::string(300, 'b'), std::string(250, 'b')},
               {"x." + std::string(300, 'e'), "x." + std::string(248, 'e')},
               {std::string(250, 'c'), std::string(250, 'c')},
               // No UTF-8: cut where the room ends.
               {std::string(300, '\x80') + ".dat", std::string(246, '\x80') + ".dat"}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto got = QvEmSrvrSafeName(cases[i].name);
    if (!cases[i].safe) EXPECT_FALSE(got) << "case " << i;
    else EXPECT_EQ(got.value_or("?"), *cases[i].safe) << "case " << i;
  }
}

// A message's files are placed all or none: when the second cannot be placed (its
// directory is not there, or its staged file is gone), the first is back in staging, and
// no entry says the message was written.
TEST(MailReaderRules, TheJournalPlacesAMessagesFilesAllOrNone) {
  namespace fs = std::filesystem;
  char pattern[] = "/tmp/qv_journal_XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path dir(pattern);
  fs::create_directories(dir / "collector" / ".qvemsrvr");
  std::ofstream(dir / "collector" / ".qvemsrvr" / "one") << "saved";
  std::ofstream(dir / "collector" / ".qvemsrvr" / "two") << "^job x\n";
  qvSrJournal journal((dir / "journal").string());
  std::vector<qvSrJournal::File> files{
      {(dir / "collector" / ".qvemsrvr" / "one").string(), (dir / "collector" / "notes.pdf").string(), false},
      {(dir / "collector" / ".qvemsrvr" / "two").string(), (dir / "missing" / "inv.dat").string(), true}};
  EXPECT_THROW(journal.Commit("ref 1", files), qvException);
  EXPECT_FALSE(fs::exists(dir / "collector" / "notes.pdf"));
  EXPECT_TRUE(fs::exists(dir / "collector" / ".qvemsrvr" / "one"));
  EXPECT_EQ(files[0].final, (dir / "collector" / "notes.pdf").string());
  EXPECT_FALSE(journal.Done("ref 1"));
  EXPECT_TRUE(fs::is_empty(dir / "journal"));
  // A staged file that is gone when its entry is committed fails the entry; nothing of it
  // is placed.
  files[1].final = (dir / "collector" / "inv.dat").string();
  fs::rename(files[1].temporary, dir / "away");
  EXPECT_THROW(journal.Commit("ref 1", files), qvException);
  EXPECT_FALSE(fs::exists(dir / "collector" / "notes.pdf"));
  EXPECT_FALSE(journal.Done("ref 1"));
  fs::rename(dir / "away", files[1].temporary);
  // Placeable, both go.
  journal.Commit("ref 1", files);
  EXPECT_TRUE(journal.Done("ref 1"));
  EXPECT_TRUE(fs::exists(dir / "collector" / "notes.pdf"));
  EXPECT_TRUE(fs::exists(dir / "collector" / "inv.dat"));
  fs::remove_all(dir);
}

TEST(MailReaderRules, Senders) {
  const struct {
    const char* from;
    const char* patterns;
    bool allowed;
  } cases[] = {
      {"Alice <alice@example.com>", "*@example.com", true},
      {"alice@example.com", "*@example.com", true},
      {"ALICE@EXAMPLE.COM", "alice@example.com", true},
      {"Mallory <m@evil.test>", "*@example.com", false},
      {"Mallory <m@evil.test>", "*@example.com;*", true},
      {"x@y", "", false},
      {"", "*", false},
      {"a@b\r\nBcc: c", "*", false},
      {"Bob <bob@example.com> <x@evil.test>", "*@example.com", false},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(QvEmSrvrSenderAllowed(cases[i].from, cases[i].patterns), cases[i].allowed) << "case " << i;
}

// The card goes behind a byte-order mark in the mark's encoding; data in a named character
// set become UTF-8 behind a symbol set line (bytes as iconv gives them).
TEST(MailReaderRules, TheCardIsWrittenInTheDatasEncoding) {
  using namespace std::string_literals;
  const struct {
    std::string data;
    const char* charset;
    std::string job;
  } cases[] = {
      {"\xEF\xBB\xBF^field A\nM\xC3\xBCller\n", "", "\xEF\xBB\xBF^job inv\n^field A\nM\xC3\xBCller\n"},
      {"\xFF\xFE^\0f\0"s, "", "\xFF\xFE^\0j\0o\0b\0 \0i\0n\0v\0\n\0^\0f\0"s},
      {"\xFE\xFF\0^\0f"s, "utf-16", "\xFE\xFF\0^\0j\0o\0b\0 \0i\0n\0v\0\n\0^\0f"s},
      {"^field A\nM\xFCller \x80\n", "windows-1252", "^job inv\n^symbolset UTF8\n^field A\nM\xC3\xBCller \xE2\x82\xAC\n"},
      {"^field A\nM\xFCller\n", "ISO-8859-1", "^job inv\n^symbolset UTF8\n^field A\nM\xC3\xBCller\n"},
      {"^field A\nM\xC3\xBCller\n", "UTF-8", "^job inv\n^symbolset UTF8\n^field A\nM\xC3\xBCller\n"},
      // Plain ASCII, a set nobody knows, no set: the data as they are.
      {"^field A\nMiller\n", "windows-1252", "^job inv\n^field A\nMiller\n"},
      {"^field A\nM\xFCller\n", "x-unknown", "^job inv\n^field A\nM\xFCller\n"},
      {"^field A\nM\xFCller\n", "", "^job inv\n^field A\nM\xFCller\n"},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(QvEmSrvrJobText("^job inv", cases[i].data, cases[i].charset), cases[i].job) << "case " << i;
}

}  // namespace
