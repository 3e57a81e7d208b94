// The boxed start-up banner. Lines are laid out in code page 437 box characters, one byte a
// column; written out they become the same characters in UTF-8, so the box stands on a
// Linux terminal.
//
//   col 8                    a   c          b                    72
//   ╔════════════════════════╤═══════════════╤═══════════════════╗   line 0
//   ║                        │               │                   ║   line 1
//   ║                        │   <title>     │                   ║   line 2
//   ║                        └───────────────┘                   ║   line 3
//   ║                                                            ║   line 4
//   ║  <left>                                          <right>   ║   line 5
//   ╚════════════════════════════════════════════════════════════╝   line 6
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "runtime/log.h"

namespace {

constexpr int kWidth = 73;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

void Put(std::string& line, int col, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    int c = col + static_cast<int>(i);
    if (c >= 0 && c < kWidth) line[static_cast<std::size_t>(c)] = text[i];
  }
}

void Put(std::string& line, int col, unsigned char ch) {
  if (col >= 0 && col < kWidth) line[static_cast<std::size_t>(col)] = static_cast<char>(ch);
}

const char* BoxUtf8(unsigned char c) {
  switch (c) {
    case 0xC9: return "\u2554";
    case 0xCD: return "\u2550";
    case 0xBB: return "\u2557";
    case 0xBA: return "\u2551";
    case 0xC8: return "\u255A";
    case 0xBC: return "\u255D";
    case 0xD1: return "\u2564";
    case 0xB3: return "\u2502";
    case 0xC4: return "\u2500";
    case 0xC0: return "\u2514";
    case 0xD9: return "\u2518";
    default: return nullptr;
  }
}

constexpr int kLeftColumn = 11;
constexpr int kRightEnd = 70;  // the right text ends in front of this column

// The three texts as they are laid out: trimmed, and the left one cut where it would run
// into the right one, so that at least a blank stays between them.
struct BannerTexts {
  std::string_view title, left, right;
  BannerTexts(std::string_view t, std::string_view l, std::string_view r) : title(Trim(t)), left(Trim(l)), right(Trim(r)) {
    const int room = kRightEnd - static_cast<int>(right.size()) - 1 - kLeftColumn;
    left = left.substr(0, static_cast<std::size_t>(std::max(0, room)));
  }
};

}  // namespace

std::vector<std::string> BannerLines(std::string_view titleText, std::string_view leftText, std::string_view rightText) {
  const BannerTexts texts(titleText, leftText, rightText);
  const std::string_view title = texts.title, left = texts.left, right = texts.right;
  std::vector<std::string> lines(7, std::string(kWidth, ' '));
  for (int c = 9; c <= 71; ++c) {
    Put(lines[0], c, 0xCD);
    Put(lines[6], c, 0xCD);
  }
  Put(lines[0], 8, 0xC9);
  Put(lines[0], 72, 0xBB);
  Put(lines[6], 8, 0xC8);
  Put(lines[6], 72, 0xBC);
  for (int l = 1; l <= 5; ++l) {
    Put(lines[l], 8, 0xBA);
    Put(lines[l], 72, 0xBA);
  }
  int len = static_cast<int>(title.size());
  int c = 40 - len / 2;
  int a = c - 2, b = c + len + 2;
  Put(lines[0], a, 0xD1);
  Put(lines[0], b, 0xD1);
  for (int l = 1; l <= 2; ++l) {
    Put(lines[l], a, 0xB3);
    Put(lines[l], b, 0xB3);
  }
  for (int x = a; x <= b; ++x) Put(lines[3], x, 0xC4);
  Put(lines[3], a, 0xC0);
  Put(lines[3], b, 0xD9);
  Put(lines[2], c, title);
  Put(lines[5], kLeftColumn, left);
  Put(lines[5], kRightEnd - static_cast<int>(right.size()), right);
  return lines;
}

void PrintBanner(std::FILE* stream, std::string_view title, std::string_view left, std::string_view right) {
  // The texts' own bytes pass unchanged; only the box drawn around them is translated.
  const BannerTexts texts(title, left, right);
  auto isText = [&](std::size_t line, int col) {
    auto in = [col](int from, std::size_t len) { return col >= from && col < from + static_cast<int>(len); };
    if (line == 2) return in(40 - static_cast<int>(texts.title.size()) / 2, texts.title.size());
    if (line == 5)
      return in(kLeftColumn, texts.left.size()) || in(kRightEnd - static_cast<int>(texts.right.size()), texts.right.size());
    return false;
  };
  std::vector<std::string> lines = BannerLines(title, left, right);
  // Room for every column as a three-byte box character, the line feeds and the blank
  // lines around: the text is put together without growing.
  std::string out;
  out.reserve(2 + lines.size() * (3 * kWidth + 1) + 1);
  out += "\n\n";
  for (std::size_t n = 0; n < lines.size(); ++n) {
    for (int col = 0; col < kWidth; ++col) {
      char ch = lines[n][static_cast<std::size_t>(col)];
      const char* box = isText(n, col) ? nullptr : BoxUtf8(static_cast<unsigned char>(ch));
      if (box) out.append(box, std::char_traits<char>::length(box));
      else out += ch;
    }
    out += '\n';
  }
  out += '\n';
  std::fwrite(out.data(), 1, out.size(), stream);
  std::fflush(stream);
}

void PrintProgramBanner(std::string_view title, std::string_view left, std::string_view right) {
  if (::isatty(STDOUT_FILENO) != 1) return;
  PrintBanner(stdout, title, left, right);
}
