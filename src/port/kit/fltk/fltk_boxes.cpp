// The question box: a window of the kit's own rather than fl_choice, whose buttons stand
// in the order given. Return presses the first (the default, with the return glyph),
// Escape and the window's close button the last; Tab and the arrow keys walk the buttons,
// Space presses the one with the focus and each button's '&' letter presses it.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <memory>

#include "port/kit/fltk/fltk_internal.h"

namespace kit::fltk {

namespace {

// The question's text, drawn as it stands ('@' and '&' are not label codes here).
class PlainText : public Fl_Box {
 public:
  PlainText(int x, int y, int w, int h, std::string text) : Fl_Box(x, y, w, h), text_(std::move(text)) {}
  void draw() override {
    fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
    fl_color(FL_FOREGROUND_COLOR);
    fl_draw(text_.c_str(), x(), y(), w(), h(), FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_TOP, nullptr, 0);
  }

 private:
  std::string text_;
};

// Lives on QuestionDialog's stack. The button callbacks write to it through pointers, so it has to
// outlast the window's event loop.
struct Answer {
  Fl_Window* window = nullptr;
  int index = 0;
};

struct Pressed {
  Answer* answer;
  int index;
};

// Records which button was pressed, then hides the window; the hiding is what ends the wait loop
// in QuestionDialog.
void Press(Fl_Widget*, void* data) {
  auto* p = static_cast<Pressed*>(data);
  p->answer->index = p->index;
  p->answer->window->hide();
}

}  // namespace

// Breaks lines by measuring with FLTK's current font, so the caller must set fl_font first. Runs
// of blanks shrink to one, while newlines in the text are kept, empty lines and a trailing one
// included.
std::string WrapForBox(const std::string& text) {
  // Half the screen, held between 200 and 600 pixels: a 1000 pixel screen gives 500, a 1920 pixel
  // one 600.
  const double limit = std::min(600, std::max(200, Fl::w() / 2));
  std::string out, line;
  auto flushWord = [&](const std::string& word) {
    // A word wider than the limit is not split: it gets a line to itself, and QuestionDialog
    // widens to fit it.
    if (!line.empty() && fl_width((line + " " + word).c_str()) > limit) {
      out += line + "\n";
      line.clear();
    }
    line += line.empty() ? word : " " + word;
  };
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string paragraph = text.substr(start, end - start);
    std::size_t at = 0;
    while (at < paragraph.size()) {
      const std::size_t blank = std::min(paragraph.find(' ', at), paragraph.size());
      if (blank > at) flushWord(paragraph.substr(at, blank - at));
      at = blank + 1;
    }
    out += line;
    line.clear();
    if (end == text.size()) break;
    out += "\n";
    start = end + 1;
  }
  return out;
}

int QuestionDialog(const std::string& caption, const std::string& question, const std::vector<std::string>& buttons) {
  constexpr int kMargin = 15, kGap = 10, kIcon = 40, kButtonHeight = 28, kMinButton = 85;
  fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
  const std::string text = WrapForBox(question);
  int textWidth = 0, textHeight = 0;
  // A width of 0 going in tells fl_measure not to wrap again; the lines are already broken.
  fl_measure(text.c_str(), textWidth, textHeight, 0);
  std::vector<int> widths;
  int row = 0;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const Rect probe{0, 0, 1000, kButtonHeight};
    const Ctl kind = i == 0 ? Ctl::kDefaultButton : Ctl::kButton;
    // What a button of this kind spends on things other than its label, found by asking how much
    // of a 1000 pixel wide one is left for text.
    const int chrome = probe.width - LabelRoom(kind, probe);
    widths.push_back(std::max(kMinButton, static_cast<int>(fl_width(LabelShown(buttons[i]).c_str())) + chrome));
    row += widths.back() + (i ? kGap : 0);
  }
  // Two buttons of 85 make a row of 180 and need 210; text 300 wide needs 380, which wins. The
  // buttons then start at 380 - 15 - 180 = 185, flush with the right margin.
  const int width = std::max(2 * kMargin + kIcon + kGap + textWidth, 2 * kMargin + row);
  const int body = std::max(kIcon, textHeight);
  const int height = kMargin + body + 2 * kGap + kButtonHeight + kMargin;
  Answer answer;
  // Stands unless Press overwrites it, so closing the window answers with the last button, or -1
  // if there are no buttons.
  answer.index = static_cast<int>(buttons.size()) - 1;
  Fl_Window win((Fl::w() - width) / 2, (Fl::h() - height) / 2, width, height);
  win.copy_label(caption.c_str());
  answer.window = &win;
  auto* icon = new Fl_Box(kMargin, kMargin, kIcon, kIcon, "?");
  icon->box(FL_THIN_UP_BOX);
  icon->labelfont(FL_TIMES_BOLD);
  icon->labelsize(30);
  icon->labelcolor(FL_BLUE);
  new PlainText(kMargin + kIcon + kGap, kMargin, textWidth + 4, body, text);
  // Each entry is allocated on its own because the callbacks keep its address, which must not move
  // as the vector grows.
  std::vector<std::unique_ptr<Pressed>> pressed;
  Fl_Button* first = nullptr;
  int x = width - kMargin - row;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const int y = height - kMargin - kButtonHeight;
    Fl_Button* b = i == 0 ? new Fl_Return_Button(x, y, widths[i], kButtonHeight) : new Fl_Button(x, y, widths[i], kButtonHeight);
    b->copy_label(buttons[i].c_str());
    pressed.push_back(std::make_unique<Pressed>(Pressed{&answer, static_cast<int>(i)}));
    b->callback(Press, pressed.back().get());
    if (i == 0) first = b;
    x += widths[i] + kGap;
  }
  win.end();
  win.callback([](Fl_Widget* w, void*) { w->hide(); });
  win.set_modal();
  win.show();
  if (first) first->take_focus();
  while (win.shown()) Fl::wait();
  return answer.index;
}

}  // namespace kit::fltk
