// The shipped INI file: the built qvcntrl.ini holds a text for every message number the
// console shows, and its control-job template makes the file the job server reads.
#include "qvserver/qvcntrl/console_msg.h"
#include "qvserver/qvcntrl/messages.h"
#include "runtime/log.h"
#include "runtime/profile.h"
#include "runtime/tests/temp_dir_test.h"

namespace {

TEST(ShippedIni, EveryConsoleMessageHasItsText) {
  ProfileFreeCache();
  LogClose();
  ProfileSetFile(QV_BIN_DIR "/qvcntrl.ini");
  ConsoleSetMessageNumbers(false);
  for (int n : {kMsgWindowNotCreated, kMsgDialogNotCreated, kMsgButtonCancel, kMsgFileNotOpened, kMsgCaption,
                kMsgButtonSave, kMsgButtonDiscard, kMsgSaveChanges, kMsgPercent}) {
    const std::string text = ConsoleMsgText(n);
    EXPECT_EQ(text.find("not in .ini file"), std::string::npos) << n;
    EXPECT_FALSE(text.empty()) << n;
  }
  // The runtime's and the database's own numbers are there too.
  EXPECT_EQ(ConsoleMsgText(602).find("not in .ini file"), std::string::npos);
  LogClose();
  ProfileFreeCache();
}

TEST(ShippedIni, ControlJobTemplate) {
  char keys[2048];
  const int n = ProfileGetString("QVCNTRLJOB", nullptr, "", keys, sizeof keys, QV_BIN_DIR "/qvcntrl.ini");
  ASSERT_GT(n, 2);
  std::vector<std::string> lines;
  for (const char* k = keys; *k; k += std::strlen(k) + 1)
    lines.push_back(ProfileGetString("QVCNTRLJOB", k, "", 1024, QV_BIN_DIR "/qvcntrl.ini"));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "^job qvcntrl");
  EXPECT_EQ(lines[1], "^field Command");
  EXPECT_EQ(lines[2], "!CommandString");
  ProfileFreeCache();
}

}  // namespace
