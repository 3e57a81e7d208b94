// The message and usage texts every program ships: each parameter in them is one that
// substitution fills. A parameter name runs up to a blank, tab, line feed, '.' or '(', so
// "@P1;" is a name of its own that nothing sets and the user would read "@P1;" as it
// stands. The texts are read the way the programs read them (MsgGetText for messages, the
// INI look-up for usage lines) and substituted by MsgSubstitute with @P1 and @P2 set, so
// the test sees what a user sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/log.h"
#include "runtime/nvlist.h"
#include "runtime/profile.h"
#include "runtime/tests/runtime_fixture.h"

namespace {

namespace fs = std::filesystem;

bool EndsName(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '.' || c == '('; }

// The '@' names left in text after substitution that are meant as parameters: "@P" and a
// digit, or a name that begins with one of the default parameters ("@tb;" is "@tb" run
// into the next character). Other '@' words, such as "@file" in a usage line, are text.
std::vector<std::string> LeftoverParameters(const std::string& text) {
  static const char* const kDefaults[] = {"@tb", "@sm", "@lf", "@cr", "@qu", "@at", "@getprofile"};
  std::vector<std::string> left;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '@') continue;
    std::size_t end = i + 1;
    while (end < text.size() && !EndsName(text[end])) ++end;
    std::string name = text.substr(i, end - i);
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    bool parameter = lower.size() >= 3 && lower[1] == 'p' && std::isdigit(static_cast<unsigned char>(lower[2]));
    for (const char* d : kDefaults) parameter = parameter || lower.rfind(d, 0) == 0;
    if (parameter) left.push_back(name);
  }
  return left;
}

// What a user would read of text: the parameters a message can carry and the defaults set,
// then substituted.
std::string AsShown(const std::string& text) {
  NVListFree(nullptr);
  MsgSetDefaultParams();
  NVListSet(nullptr, "@P1", "first");
  NVListSet(nullptr, "@P2", "second");
  return MsgSubstitute(text).value_or("<substitution failed>");
}

// The shipped catalogues: the message fragments of every directory and the programs' own
// INI files (usage lines; any message texts of their own).
std::vector<fs::path> Catalogues() {
  const fs::path root = QV_PROJECT_DIR;
  std::vector<fs::path> files;
  auto take = [&files](const fs::path& dir, const std::string& ext) {
    if (!fs::is_directory(dir)) return;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.is_regular_file() && e.path().extension() == ext) files.push_back(e.path());
  };
  for (const fs::path& base : {root / "src", root / "src" / "printagent", root / "src" / "qvserver"})
    for (const auto& d : fs::directory_iterator(base)) {
      if (!d.is_directory()) continue;
      take(d.path() / "messages", ".msg");
      take(d.path(), ".ini");
    }
  take(root / "demo", ".msg");
  take(root / "demo", ".ini");
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> Keys(const std::string& section) {
  std::vector<char> buffer(256 * 1024);
  if (ProfileGetString(section, nullptr, "", buffer.data(), buffer.size()) < 0) return {"<too many keys>"};
  std::vector<std::string> keys;
  for (const char* p = buffer.data(); *p != '\0'; p += std::strlen(p) + 1) keys.emplace_back(p);
  return keys;
}

class MessageCatalogueTest : public RuntimeTest {};

TEST_F(MessageCatalogueTest, TheCheckFindsUnfilledParameters) {
  struct Case {
    std::string text;
    std::vector<std::string> left;
  } cases[] = {
      {.text = "Unknown command @P1.; its data lines are ignored.", .left = {}},
      {.text = "Unknown command @P1; its data lines are ignored.", .left = {"@P1;"}},
      {.text = "Section [@P1.] of @P2", .left = {}},
      {.text = "Section [@P1] of @P2:", .left = {"@P1]", "@P2:"}},
      {.text = "(error @P1)", .left = {"@P1)"}},
      {.text = "@p2 and @P3.", .left = {"@P3"}},  // nothing sets a third parameter
      {.text = "@tb.indented@tb:x", .left = {"@tb:x"}},
      {.text = "@file for indirect arguments, mail@at.example", .left = {}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(LeftoverParameters(AsShown(cases[i].text)), cases[i].left) << "case " << i;
}

TEST_F(MessageCatalogueTest, EveryShippedParameterIsFilled) {
  const std::vector<fs::path> files = Catalogues();
  // The catalogues of every program are among them.
  for (const char* must : {"log.msg", "data_stream.msg", "render.msg", "pdf.msg", "jobdb.msg", "qvserver.msg",
                           "qvmerge.ini", "qvserver.ini", "console.msg"})
    EXPECT_TRUE(std::any_of(files.begin(), files.end(), [must](const fs::path& p) { return p.filename() == must; }))
        << must << " not found under " << QV_PROJECT_DIR;
  int messages = 0;
  for (const fs::path& file : files) {
    // A fragment is a [Messages] section without its header, as the build joins it.
    std::string text = Read(file.string());
    if (file.extension() == ".msg") text = "[Messages]\n" + text;
    ResetAll();
    ProfileSetFile(Write("catalogue.ini", text));
    for (const std::string& key : Keys("Messages")) {
      if (key.size() < 4 || key.compare(0, 3, "Msg") != 0) {
        ADD_FAILURE() << file << ": key " << key << " is not a message key";
        continue;
      }
      const int n = std::atoi(key.c_str() + 3);
      // A signed key is read as it stands (start-up failures); the others as messages.
      const std::string raw = n < 0 ? ProfileGetString("Messages", key, "", 245) : MsgGetText(n);
      const std::string shown = AsShown(raw);
      EXPECT_EQ(LeftoverParameters(shown), std::vector<std::string>{})
          << file << " " << key << ": " << raw << "\n  shows as: " << shown;
      ++messages;
    }
    for (const std::string& key : Keys("Usage")) {
      const std::string raw = ProfileGetString("Usage", key, "\t", 1025);
      const std::string shown = AsShown(raw);
      EXPECT_EQ(LeftoverParameters(shown), std::vector<std::string>{})
          << file << " " << key << ": " << raw << "\n  shows as: " << shown;
    }
  }
  EXPECT_GT(messages, 0);
}

}  // namespace
