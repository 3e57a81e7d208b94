// Field values come from outside and may carry in-line text commands: any bytes, walked
// as a text field's value (every command carried out, the state of every character
// recorded and read back) and drawn into a field of a small form, alone and as pieces one
// below the other, must end without a crash, a hang or an unbounded allocation.
#include <cstddef>
#include <cstdint>
#include <string>

#include "printagent/drivers/testing/recording_driver.h"
#include "printagent/merge/format_stack.h"
#include "printagent/merge/groups_events.h"
#include "printagent/merge/itc_commands.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/string_pool.h"
#include "printagent/merge/tab_stops.h"
#include "printagent/render/text_field.h"
#include "runtime/log.h"

namespace {

FormField SetUpForm() {
  JobState& j = Job();
  j.active = j.def;
  j.active.ITCReformat = 1;
  j.active.reformat = 2;
  j.active.fieldsymbolset = 0;
  j.xdpi = j.ydpi = 300;
  j.deviceFlags = 0x80;
  for (int b : {0, 0, 3}) {
    FontDef d;
    d.charWidth = 20;
    d.height = 50;
    j.regularFonts.push_back(d);
    FontInfo f;
    f.name = "Gill";
    f.id = 1;
    f.B = b;
    f.S = 100;
    j.regularFontInfo.push_back(f);
  }
  j.scalableFonts.push_back(j.regularFonts[1]);
  j.scalableFontInfo.push_back(j.regularFontInfo[1]);
  j.loadedForm.palettes.resize(1);
  j.loadedForm.palettes[0].colours.resize(4);
  FormField field;
  field.nameId = StrPoolIntern("Memo");
  field.font = 1;
  field.lines = 4;
  field.lineSpacing100 = 5000;
  field.width = 600;
  field.depth = 200;
  FormPage page;
  page.fields = {field};
  page.details.resize(1);
  page.fieldsLoaded = true;
  j.formpages = {page};
  j.curpage = 0;
  j.curfield = 0;
  return field;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static RecordingDriver driver;
  static bool started = [] {
    InstallDriverServices(&driver);
    LogInit("fuzz");
    return true;
  }();
  (void)started;
  driver.Clear();
  InitJobState();
  ResetGroupsAndEvents();
  const FormField field = SetUpForm();
  TextHolder value = std::string(reinterpret_cast<const char*>(data), size);
  TextHolder pics = value;
  ITCExpandPicCommands(pics);
  OutputTextField(value, field, 0, 0);
  // Every recorded character reads back.
  const int chars = value ? static_cast<int>(value->size()) : 0;
  for (int k = 0; k < chars && k < 64; ++k) SetITCStatesToChars(k);
  // The same bytes as the pieces of one field that a flush prints one below the other (the
  // text between the control commands it runs), down to the field's end and past it.
  TextFieldPieces(true);
  for (int piece = 0; piece < 3; ++piece) {
    TextHolder again = std::string(reinterpret_cast<const char*>(data), size);
    OutputTextField(again, field, 0, 0);
  }
  TextFieldPieces(false);
  FreeJobState();
  StrPoolFree();
  return 0;
}
