// The system pictures of a locale: collected from the C library's locale data, sorted into
// slots and converted into picture letters.
#include "lib/core/lc_os_formats.h"

#include <langinfo.h>

#include "lib/core/lc_date.h"
#include "lib/core/lc_locale.h"
#include "lib/core/lc_names.h"
#include "lib/core/lc_picture.h"
#include "lib/core/lc_time.h"

namespace lc_os {
namespace {

// Derives date and time pictures from the C library's strftime formats, passing through an
// intermediate system notation (d, M, y, H, m, s, t). getDateFormat and getTimeFormat fetch the
// formats, FromStrftime rewrites them piece by piece, and DateSlots or TimeSlots sort the results
// into slots 1 to 4. Choose picks a slot for the style and only then calls ConvertPicture, because
// the sorting looks for markers such as "MMM" and "tt" in the system notation. Slot 0 stays empty.
bool IsAsciiLetter(char16_t c) { return lc_picture::IsPatternLetter(c); }

// One conversion or one run of text of a strftime format.
struct Piece {
  // Tells which members count: letter and dropFlag when true, text when false.
  bool conversion = false;
  bool dropFlag = false;  // "%-d": no padding
  char16_t letter = 0;
  qvString text;
};

// The composite conversions spelt out, so that each piece is one field.
qvString Expanded(const qvString& format) {
  qvString out;
  out.Empty();
  const uint32_t n = format.Length();
  for (uint32_t i = 0; i < n; ++i) {
    if (format[i] != u'%' || i + 1 >= n) {
      out += format[i];
      continue;
    }
    const char16_t c = format[i + 1];
    // SystemLetters has no entry for these composites, and DatePart must judge each field by
    // itself. "%T" becomes "%H:%M:%S"; a form with a flag, such as "%-T", is not expanded.
    const char16_t* spelt = c == u'r' ? u"%I:%M:%S %p" : c == u'T' ? u"%H:%M:%S" : c == u'R' ? u"%H:%M" : c == u'D' ? u"%m/%d/%y" : c == u'F' ? u"%Y-%m-%d" : nullptr;
    if (spelt) {
      out += qvString(spelt);
    } else {
      out += format[i];
      out += c;
    }
    // Both characters are consumed, so in "%%T" the second "%" does not start a conversion.
    ++i;
  }
  return out;
}

std::vector<Piece> Pieces(const qvString& format) {
  const qvString f = Expanded(format);
  std::vector<Piece> pieces;
  const uint32_t n = f.Length();
  qvString text;
  text.Empty();
  // Called before each conversion and at the end, so neighbouring literals, "%%" included, form
  // one piece and two text pieces never follow each other.
  auto flushText = [&] {
    if (text.IsEmpty()) return;
    Piece p;
    p.text = text;
    pieces.push_back(p);
    text.Empty();
  };
  for (uint32_t i = 0; i < n; ++i) {
    if (f[i] != u'%') {
      text += f[i];
      continue;
    }
    Piece p;
    p.conversion = true;
    uint32_t j = i + 1;
    // Flags, a width and the E or O modifier.
    while (j < n && (f[j] == u'-' || f[j] == u'_' || f[j] == u'0' || f[j] == u'^' || f[j] == u'#')) {
      if (f[j] == u'-') p.dropFlag = true;
      ++j;
    }
    while (j < n && f[j] >= u'0' && f[j] <= u'9') ++j;
    if (j < n && (f[j] == u'E' || f[j] == u'O')) ++j;
    // A format that ends inside a conversion loses that conversion; text gathered before it is
    // still flushed below.
    if (j >= n) break;
    i = j;
    if (f[j] == u'%' || f[j] == u'n' || f[j] == u't') {
      text += f[j] == u'%' ? u'%' : f[j] == u'n' ? u'\n' : u'\t';
      continue;
    }
    flushText();
    p.letter = f[j];
    pieces.push_back(p);
  }
  flushText();
  return pieces;
}

// Null means the conversion has no picture letters, and FromStrftime leaves it out.
const char16_t* SystemLetters(const Piece& p) {
  switch (p.letter) {
    case u'd': return p.dropFlag ? u"d" : u"dd";
    case u'e': return u"d";
    case u'm': return p.dropFlag ? u"M" : u"MM";
    case u'b':
    case u'h': return u"MMM";
    case u'B': return u"MMMM";
    case u'y': return u"yy";
    case u'Y': return u"yyyy";
    case u'a': return u"ddd";
    case u'A': return u"dddd";
    case u'H': return p.dropFlag ? u"H" : u"HH";
    case u'k': return u"H";
    case u'I': return p.dropFlag ? u"h" : u"hh";
    case u'l': return u"h";
    case u'M': return u"mm";
    case u'S': return u"ss";
    case u'p':
    case u'P': return u"tt";
    default: return nullptr;
  }
}

bool IsTimeOrZone(char16_t c) {
  // The loop also visits the literal's terminating zero, hence the test of t.
  for (char16_t t : u"HIMSpPrRTXZzkls") {
    if (t && c == t) return true;
  }
  return false;
}

// The system picture's slot order helpers.
bool Has(const qvString& s, const char16_t* marker) {
  uint32_t at = 0;
  return s.FindCase(qvString(marker), at) != 0;
}

// Keeps the shortest picture in first and a longer one in second, where one with the marker beats
// one without. With "MMM", "dd/MM/yyyy" then "d.M.yy" swap places by length; a third, "d MMM yy",
// replaces the longer "dd/MM/yyyy" because it has the marker. counter is the 1-based position in
// the list.
void PairSlot(qvString& first, qvString& second, const qvString& p, int counter, const char16_t* marker) {
  if (counter == 1) {
    first = p;
  } else if (counter == 2) {
    if (p.Length() < first.Length()) {
      second = first;
      first = p;
    } else {
      second = p;
    }
  } else {
    if (p.Length() < first.Length()) first = p;
    const bool secondMarked = Has(second, marker);
    if (Has(p, marker)) {
      if (!secondMarked || p.Length() > second.Length()) second = p;
    } else if (p.Length() > second.Length() && !secondMarked) {
      second = p;
    }
  }
}

}  // namespace

// Letters in literal text are quoted so that they are not taken for fields: "%d de %B" becomes "dd
// 'de' MMMM".
qvString FromStrftime(const qvString& format) {
  qvString out;
  out.Empty();
  bool quoted = false;
  for (const Piece& p : Pieces(format)) {
    if (p.conversion) {
      const char16_t* letters = SystemLetters(p);
      if (!letters) continue;
      // An open quote must be closed first, or the field letters would become literal text.
      if (quoted) out += u'\'', quoted = false;
      out += qvString(letters);
      continue;
    }
    for (uint32_t i = 0; i < p.text.Length(); ++i) {
      const char16_t c = p.text[i];
      const bool needsQuote = IsAsciiLetter(c) || c == u'\'';
      if (needsQuote && !quoted) out += u'\'', quoted = true;
      if (!needsQuote && quoted) out += u'\'', quoted = false;
      out += c;
      // An apostrophe is doubled inside the quotes, the form ConvertPicture reads as a literal
      // one.
      if (c == u'\'') out += c;
    }
  }
  if (quoted) out += u'\'';
  return out;
}

// Removes time and zone fields with the text belonging to them: "%a %d %b %Y %H:%M" becomes "%a %d
// %b %Y".
qvString DatePart(const qvString& format) {
  const std::vector<Piece> pieces = Pieces(format);
  const size_t n = pieces.size();
  std::vector<bool> keep(n, true);
  for (size_t i = 0; i < n; ++i) {
    if (pieces[i].conversion) keep[i] = !IsTimeOrZone(pieces[i].letter);
  }
  // Text goes with the fields it stands between: between two removed fields, or between a
  // removed field and the end of the kept date.
  for (size_t i = 0; i < n; ++i) {
    if (pieces[i].conversion) continue;
    int prev = -1, next = -1;
    bool keptBefore = false, keptAfter = false;
    // Counts down from i - 1 to 0; testing before the decrement keeps the unsigned index from
    // wrapping in the body.
    for (size_t j = i; j-- > 0;) {
      if (!pieces[j].conversion) continue;
      if (prev < 0) prev = static_cast<int>(j);
      if (keep[j]) keptBefore = true;
    }
    for (size_t j = i + 1; j < n; ++j) {
      if (!pieces[j].conversion) continue;
      if (next < 0) next = static_cast<int>(j);
      if (keep[j]) keptAfter = true;
    }
    const bool prevRemoved = prev >= 0 && !keep[static_cast<size_t>(prev)];
    const bool nextRemoved = next >= 0 && !keep[static_cast<size_t>(next)];
    // Gone also covers having no field on that side, so text at either edge goes with a removed
    // neighbour.
    const bool prevGone = prev < 0 || prevRemoved, nextGone = next < 0 || nextRemoved;
    if ((prevRemoved && nextGone) || (nextRemoved && prevGone) || (nextRemoved && !keptAfter) ||
        (prevRemoved && !keptBefore)) {
      keep[i] = false;
    }
  }
  qvString out;
  out.Empty();
  // In "%e %H:%M %Y" the spaces on both sides of the time survive, as a date field stands at each
  // end. Only the first is written, giving "%e %Y".
  bool lastWasText = false;
  for (size_t i = 0; i < n; ++i) {
    if (!keep[i]) continue;
    const Piece& p = pieces[i];
    if (!p.conversion) {
      // Two runs of text meet where fields went: one separator is enough.
      if (!lastWasText) out += p.text;
      lastWasText = true;
      continue;
    }
    out += u'%';
    if (p.dropFlag) out += u'-';
    out += p.letter;
    lastWasText = false;
  }
  return out;
}

// Works by run length: "dddd, d MMMM yyyy" becomes "EEEE, D MMMM YYYY" and "h:mm:ss tt" becomes
// "h:MM:SS A". Minutes and months both end as M, so the result only makes sense to the class it
// was built for.
qvString ConvertPicture(const qvString& system) {
  qvString out;
  out.Empty();
  const uint32_t n = system.Length();
  uint32_t i = 0;
  while (i < n) {
    const char16_t c = system[i];
    if (c == u'\'') {
      out += c;
      for (++i; i < n; ++i) {
        out += system[i];
        if (system[i] != u'\'') continue;
        // A doubled apostrophe is a literal one and does not end the quoted text.
        if (i + 1 < n && system[i + 1] == u'\'') {
          out += system[++i];
          continue;
        }
        break;
      }
      ++i;
      continue;
    }
    if (!IsAsciiLetter(c)) {
      out += c;
      ++i;
      continue;
    }
    uint32_t end = i + 1;
    while (end < n && system[end] == c) ++end;
    const uint32_t count = end - i;
    i = end;
    const char16_t* to = nullptr;
    switch (c) {
      case u'd': to = count == 1 ? u"D" : count == 2 ? u"DD" : count == 3 ? u"EEE" : count == 4 ? u"EEEE" : u""; break;
      case u'M': to = count == 1 ? u"M" : count == 2 ? u"MM" : count == 3 ? u"MMM" : count == 4 ? u"MMMM" : u""; break;
      case u'y': to = count == 1 ? u" " : count == 2 ? u"YY" : count == 4 ? u"YYYY" : u""; break;
      case u'g': to = count == 2 ? u" " : u""; break;
      case u'H': to = count == 1 ? u"H" : count == 2 ? u"HH" : u""; break;
      case u'h': to = count == 1 ? u"h" : count == 2 ? u"hh" : u""; break;
      case u'm': to = count == 1 ? u"M" : count == 2 ? u"MM" : u""; break;
      case u's': to = count == 1 ? u"S" : count == 2 ? u"SS" : u""; break;
      case u't': to = count == 1 ? u" " : count == 2 ? u"A" : u""; break;
      default: break;
    }
    // An empty string drops a run of unsupported length, such as "yyy"; null means an unknown
    // letter, which is copied once however long its run.
    if (to) {
      out += qvString(to);
    } else {
      out += c;
    }
  }
  return out;
}

Slots DateSlots(const std::vector<qvString>& shortPictures, const std::vector<qvString>& longPictures) {
  Slots s;
  for (qvString& slot : s.slot) slot.Empty();
  int counter = 0;
  for (const qvString& p : shortPictures) PairSlot(s.slot[1], s.slot[2], p, ++counter, u"MMM");
  // PairSlot treats position 1 as the start of a pair, so the count restarts for the long
  // pictures.
  counter = 0;
  for (const qvString& p : longPictures) PairSlot(s.slot[3], s.slot[4], p, ++counter, u"dddd");
  return s;
}

Slots TimeSlots(const std::vector<qvString>& pictures) {
  Slots s;
  for (qvString& slot : s.slot) slot.Empty();
  int counter = 0;
  for (const qvString& p : pictures) {
    ++counter;
    // Tested before the quote, so a picture with both goes to slot 3. Slots 3 and 4 keep the
    // longest picture, slot 1 the shorter plain ones.
    if (Has(p, u"tt")) {
      if (p.Length() > s.slot[3].Length()) s.slot[3] = p;
    } else if (Has(p, u"'")) {
      if (p.Length() > s.slot[4].Length()) s.slot[4] = p;
    } else if (counter == 1 || s.slot[1].IsEmpty()) {
      s.slot[1] = p;
    } else if (p.Length() < s.slot[1].Length()) {
      s.slot[2] = s.slot[1];
      s.slot[1] = p;
    } else if (s.slot[2].IsEmpty() || p.Length() < s.slot[2].Length()) {
      s.slot[2] = p;
    }
  }
  return s;
}

qvString Choose(const Slots& slots, int style, const qvString& locale, const qvString& fallback) {
  if (style < 0 || style > 4) style = 0;
  if (style == 0 && (locale == qvString("en") || locale == qvString("en-us"))) return fallback;
  // Style 0 starts at slot 2. An empty slot falls back to the next lower one: with slots 1 and 3
  // filled, style 4 uses 3 and style 2 uses 1.
  int at = style == 0 ? 2 : style;
  while (at >= 1 && slots.slot[at].IsEmpty()) --at;
  // The fallback is returned as it is, without conversion.
  return at == 0 ? qvString(fallback) : ConvertPicture(slots.slot[at]);
}

}  // namespace lc_os

qvString LcDate::getDateFormat(int style, const qvString& locale) {
  // For a locale that is not installed this is the C locale, whose "%m/%d/%y" gives "MM/DD/YY" for
  // style 1.
  const locale_t loc = LcLocale(locale).Handle();
  std::vector<qvString> shortPictures, longPictures;
  const qvString shortFormat = lc_os::FromStrftime(LcDecodedLocaleText(nl_langinfo_l(D_FMT, loc), loc));
  if (!shortFormat.IsEmpty()) shortPictures.push_back(shortFormat);
  const qvString dateTime = LcDecodedLocaleText(nl_langinfo_l(_DATE_FMT, loc), loc);
  const qvString longFormat = lc_os::FromStrftime(lc_os::DatePart(dateTime));
  if (!longFormat.IsEmpty()) longPictures.push_back(longFormat);
  return lc_os::Choose(lc_os::DateSlots(shortPictures, longPictures), style, locale, DEFAULT_DATE_FMT());
}

qvString LcTime::getTimeFormat(int style, const qvString& locale) {
  const locale_t loc = LcLocale(locale).Handle();
  std::vector<qvString> pictures;
  // T_FMT goes first because TimeSlots gives the first plain picture slot 1. An empty format is
  // skipped and takes no position.
  for (nl_item item : {T_FMT, T_FMT_AMPM}) {
    const qvString p = lc_os::FromStrftime(LcDecodedLocaleText(nl_langinfo_l(item, loc), loc));
    if (!p.IsEmpty()) pictures.push_back(p);
  }
  return lc_os::Choose(lc_os::TimeSlots(pictures), style, locale, DEFAULT_TIME_FMT());
}
