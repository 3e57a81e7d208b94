// Device numbers and form templates: numbers never take the locale's decimal comma, and a
// template from the form must match the values it is given.
#include <clocale>
#include <locale>

#include "printagent/drivers/device_text.h"
#include "printagent/drivers/tests/driver_fixture.h"

namespace {

using DeviceText = DriverTest;

TEST_F(DeviceText, CheckedTemplates) {
  using A = TemplateArg;
  struct Case {
    std::string tmpl;
    std::vector<TemplateArg> args;
    std::optional<std::string> out;
  } cases[] = {
      {"\x1b&f%dY\x1b&f2X", {A::Int(7)}, "\x1b&f7Y\x1b&f2X"},
      {"%d un %d un neg moveto", {A::Int(300), A::Int(-4)}, "300 un -4 un neg moveto"},
      {"%04d|%-3d|%+d|%x|%%", {A::Int(5), A::Int(2), A::Int(3), A::Int(255)}, "0005|2  |+3|ff|%"},
      {"@PJL x\n%s@PJL ENTER", {A::Text("@PJL LFORMAT DEVICE=FLASH\n")}, "@PJL x\n@PJL LFORMAT DEVICE=FLASH\n@PJL ENTER"},
      {"%.3s", {A::Text("abcdef")}, "abc"},
      {"no conversions", {A::Int(1)}, "no conversions"},  // values left over are not used
      {"%d %d", {A::Int(1)}, std::nullopt},              // a conversion past the values
      {"%s", {A::Int(1)}, std::nullopt},                 // a text asked, a number given
      {"%d", {A::Text("x")}, std::nullopt},
      {"%n", {A::Int(1)}, std::nullopt},                 // never a conversion we fill
      {"%f", {A::Int(1)}, std::nullopt},
      {"tail %", {A::Int(1)}, std::nullopt},
      {std::string("%5\0d", 4), {A::Int(1)}, std::nullopt},  // a NUL where the letter goes
      {"%c", {A::Int(0)}, std::string(1, '\0')},
      {"%i|%s|100%%", {A::Int(-7), A::Text(std::string_view("ab\0c", 4))}, "-7|ab|100%"},
      {"%d %5d", {A::Int(1), A::Int(2)}, "1     2"},  // a width after bare conversions
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(FormatCheckedTemplate(cases[i].tmpl, cases[i].args), cases[i].out) << "case " << i;
    // The drivers' own filler, which fills bare conversions itself, gives the same bytes.
    EXPECT_EQ(drivers::FillFormTemplate(cases[i].tmpl, cases[i].args, "test template"), cases[i].out) << "case " << i;
  }
  // A form template that does not fit fails with -3040 naming it.
  EXPECT_FALSE(drivers::FillFormTemplate("%s", {A::Int(1)}, "copies command"));
  EXPECT_TRUE(Reported(-3040));
  EXPECT_NE(LogText().find("copies command"), std::string::npos) << LogText();
}

TEST_F(DeviceText, NumbersIgnoreTheLocale) {
  // A locale with a decimal comma, where one is installed; the formatter must not care.
  const char* old = std::setlocale(LC_ALL, nullptr);
  const std::string saved = old != nullptr ? old : "C";
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "C.UTF-8"})
    if (std::setlocale(LC_ALL, name) != nullptr) break;
  std::string out;
  drivers::AppendFixed(out, 0.5, 3);
  out += ' ';
  drivers::AppendFixed(out, 72.0 / 300, 6);
  out += ' ';
  drivers::AppendInt(out, -12345);
  out += ' ';
  drivers::AppendInt(out, 7, true);
  out += ' ';
  drivers::AppendIntPadded(out, -340, 5, false);
  out += '|';
  drivers::AppendIntPadded(out, 340, 5, true);
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(out, "0.500 0.240000 -12345 +7  -340|00340");
}

}  // namespace
