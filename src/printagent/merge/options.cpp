// The option layer record: reset, defaults, merging one layer under another, copies and
// the comparison that decides whether two jobs can share one printer document.
#include "printagent/merge/options.h"

#include <cstring>

#include "printagent/merge/jobstate.h"
#include "printagent/merge/option_parsers.h"
#include "runtime/strutil.h"
#include "runtime/symset.h"

namespace {

// Keeps at most arraySize - 1 bytes, the room a char array of that size has beside its closing
// NUL: with kCurrencyShortText (16) a 20-byte value is cut to 15. arraySize must be at least 1,
// since 0 would wrap round and cut nothing.
std::string Cut(std::string_view text, std::size_t arraySize) {
  return std::string(text.substr(0, arraySize - 1));
}

// The field keeps what an earlier layer gave it, so the layer merged first wins. With the usual
// marker -1 a 0 counts as set: a = 0 stays 0 whatever b holds, while a = -1 and b = 3 gives 3. If
// b is unset too, the field stays open for the next layer.
void TakeInt(int& a, int b, int unset = kUnsetInt) {
  if (a == unset) a = b;
}
// NUL is the unset marker, so a layer has no way to switch such a character off over a lower layer
// that sets one.
void TakeChar(char& a, char b) {
  if (a == 0) a = b;
}
// Most options are set in no layer: an assignment that changes nothing (nothing over
// nothing, empty over empty) is not made, as the layers are merged at every form start.
void TakeText(OptText& a, const OptText& b) {
  // An empty text in a counts as unset and gives way to b, so an empty value cannot hide a lower
  // layer's text.
  if (IsUnsetText(a) && (a || b)) a = b;
}
void TakeArray(std::string& a, const std::string& b) {
  if (a.empty() && !b.empty()) a = b;
}
// Text and kind travel together, and the text alone decides: the kind must describe the text it
// came with, never one from another layer. If b's text is unset as well, its kind is copied but
// the next layer merged replaces both.
void TakeTray(OptText& a, char& aKind, const OptText& b, char bKind) {
  if (IsUnsetText(a)) {
    a = b;
    aKind = bKind;
  }
}

// Each setting is taken by itself, so the symbol may come from one layer and the credit mark from
// another. symbolPosition has to be tested against its own marker, 127; against -1 an unset
// position would look set and block every lower layer.
void MergeCurrency(CurrencySettings& a, const CurrencySettings& b) {
  TakeArray(a.decimalPoint, b.decimalPoint);
  TakeArray(a.thousandsSeparator, b.thousandsSeparator);
  TakeInt(a.symbolPosition, b.symbolPosition, kUnsetSymbolPosition);
  TakeArray(a.symbol, b.symbol);
  TakeArray(a.credit, b.credit);
  TakeArray(a.debit, b.debit);
  TakeArray(a.parentheses, b.parentheses);
  TakeArray(a.openParenthesis, b.openParenthesis);
  TakeArray(a.closeParenthesis, b.closeParenthesis);
  TakeArray(a.inputDecimalPoint, b.inputDecimalPoint);
  TakeArray(a.inputThousandsSeparator, b.inputThousandsSeparator);
}

}  // namespace

// The unset values come from the member initialisers of MergeOptions, so a new field needs its
// marker there and nothing here.
int ResetOptions(MergeOptions& layer) {
  layer = MergeOptions{};
  return 1;
}

// Fields not assigned here, such as the output location, the file paths and the trays, stay unset.
// As the defaults are the last layer, such a field can still be unset in the effective settings,
// and its readers must expect that.
void SetDefaultOptions(MergeOptions& o) {
  o = MergeOptions{};
  o.overlaylpp = 58;
  // In thousandths of a line per inch, 6000 is 6 lines per inch; the 58 lines of a page then take
  // about 9.67 inches.
  o.overlayspacing = 6000;
  o.carriagecontrol = 0;
  // Equal to kUnsetInt, so for a merge this field is still unset, as are fieldsymbolset and
  // macroquota below.
  o.overlayfont = -1;
  o.ncopies = 1;
  o.nreplicates = 1;
  o.encode = 0;
  o.multi = 0;
  o.date = 7;
  o.time = 5;
  o.fieldsymbolset = -1;
  o.inputsymbolset = 2;
  o.docvarsymbolset = 2;
  o.SSTranslationINIFilename = "vorlkeys.ini";
  o.datamode = 0;
  o.macronum = 1;
  o.macrotype = 'T';
  o.macroquota = -1;
  o.downloadfonts = 1;
  o.downloadmacros = 1;
  o.quiet = 0;
  o.keepmacroflag = 0;
  o.verbose = 20;
  o.eventtrace = 100;
  o.reformat = 0;
  o.ITCReformat = 0;
  o.ITCNewFieldReset = 1;
  o.dollarpagenum = 0;
  // The value includes the 4 added to MaxRecordSize: 6145 - 4 leaves records of up to 6141.
  o.buflen = 6145;
  o.xoffset = 0;
  o.yoffset = 0;
  o.prefixchar = '^';
  o.ITCPrefixChar = '\\';
  o.VarPrefixChar = '@';
  o.DictVarPrefixChar = ':';
  o.EventNamePrefixChar = '!';
  o.VariableSubstAllowed = 1;
  o.newlinechar = '~';
  o.fieldchar = '`';
  o.comma = ',';
  o.quote = '"';
  o.bPrintAllPages = 0;
  o.bFieldPictures = 0;
  o.currency.decimalPoint = ".";
  o.currency.thousandsSeparator = ",";
  o.currency.symbolPosition = 0;
  o.currency.symbol = "$";
  o.currency.credit = "CR";
  o.currency.debit = "DB";
  o.currency.parentheses = "()";
  o.bExactFieldNameMatching = 0;
  o.flashmemformat = 0;
  // The digit as text, not an empty string, which would count as unset.
  o.flashmemVolumeNumber = "0";
  o.fixeddiskformat = 0;
  o.fixeddiskVolumeNumber = "0";
  o.ExtendedBarcode = 0;
  o.bExecPreambleAtHatForm = 0;
  // In member order: method 3 (BlueNoise), then contrast, brightness and threshold at 50 each.
  o.greyscale = GreyScaleSettings{3, 50, 50, 50};
  o.UseOldFontBaseline = 0;
  o.GenerateOS2MetaFile = 0;
  o.bPostProcLblGraph = 0;
  o.PrintFaxMode = 2;
  o.RecordFormat = 0;
  o.TempPrefix = "qv";
  o.InlineMacros = 0;
  o.SuppressTransparency = 0;
  o.CPLOCK = 0;
  o.CommPortSetup = 0;
  // Zeros are set values here, since the unset marker of these four numbers is -1.
  o.commPortSettings = CommPortSettings{0, 0, 0, 0};
  o.ZebraHexControlChar = 0;
  o.IgnoreFieldGlobalFlag = 0;
  o.UseOldPageLength = 0;
  o.TruncFirstLine = 1;
  o.UseVorlaneTRayIDs = 1;
  o.reformatGlobals = 1;
  o.autfld = 0;
  o.PDF417BackComp53 = 0;
  o.PDF417Convert = 0;
  o.ReplaceChars = 1;
}

// Only the optional texts go; numbers, characters, tray kinds and inline strings such as the
// currency texts keep their values. To make a layer fully unset use ResetOptions.
int FreeOptions(MergeOptions& o) {
  // Names each OptText member of MergeOptions; a new one has to be added to be dropped too.
  for (OptText* t :
       {&o.zFormFilePath, &o.zLogoFilePath, &o.zDataFilePath, &o.outloc, &o.outmst,
        &o.SSTranslationINIFilename, &o.pageStartText, &o.zSTrayIn, &o.zSTrayOut, &o.zSDuplexOption,
        &o.zLibraryMember, &o.zPdfBMK, &o.zPdfBMS, &o.PDF417EOL, &o.QRCODEEOL})
    t->reset();
  return 0;
}

// Stores the text as given, only cut to its array size; escapes are translated later, by
// PrepareCurrencySettings. A second call with the same code replaces the first value.
int SetCurrencyOption(int code, const char* value, CurrencySettings& c) {
  // A null value acts as an empty one: the text becomes empty, thus unset, and a lower layer can
  // fill it again.
  std::string_view v = value != nullptr ? value : "";
  switch (code) {
    case 8:
      c.thousandsSeparator = Cut(v, kCurrencyShortText);
      break;
    case 9:
      c.credit = Cut(v, kCurrencyShortText);
      break;
    case 10:
      c.debit = Cut(v, kCurrencyShortText);
      break;
    case 11:
      c.decimalPoint = Cut(v, kCurrencyShortText);
      break;
    case 12:
      // Any other word leaves the position as it was, which in a fresh layer means unset.
      if (StrEqualNoCase(v, "LEFT"))
        c.symbolPosition = 0;
      else if (StrEqualNoCase(v, "RIGHT"))
        c.symbolPosition = 1;
      break;
    case 13:
      c.parentheses = Cut(v, kCurrencyLongText);
      break;
    case 14:
      c.symbol = Cut(v, kCurrencyLongText);
      break;
    case 128:
      c.inputDecimalPoint = Cut(v, kCurrencyShortText);
      break;
    case 129:
      c.inputThousandsSeparator = Cut(v, kCurrencyShortText);
      break;
    default:
      break;
  }
  return 0;
}

// Reads the active layer's field symbol set, so that layer must be built first. from should hold
// the untranslated texts: feeding a result back in would translate it twice.
void PrepareCurrencySettings(const CurrencySettings& from, CurrencySettings& to) {
  // Brings over symbolPosition, the one member not remade below.
  to = from;
  to.decimalPoint = TranslateEscapedText(from.decimalPoint, kCurrencyShortText);
  to.thousandsSeparator = TranslateEscapedText(from.thousandsSeparator, kCurrencyShortText);
  to.symbol = TranslateEscapedText(from.symbol, kCurrencyLongText);
  to.credit = TranslateEscapedText(from.credit, kCurrencyShortText);
  to.debit = TranslateEscapedText(from.debit, kCurrencyShortText);
  to.parentheses = TranslateEscapedText(from.parentheses, kCurrencyLongText);
  to.inputDecimalPoint = TranslateEscapedText(from.inputDecimalPoint, kCurrencyShortText);
  to.inputThousandsSeparator = TranslateEscapedText(from.inputThousandsSeparator, kCurrencyShortText);
  // The pair is two characters of the field symbol set, each one or more bytes.
  const SymSetId set = Job().active.fieldsymbolset;
  // The split uses the translated text, because the byte length of a character depends on the
  // symbol set. The view points into to.parentheses, which must not change until both halves are
  // made.
  std::string_view pair = to.parentheses;
  // With single-byte characters "()" gives first = 1 and second = 1, hence "(" and ")". Text
  // behind the second character goes into neither half.
  std::size_t first = pair.empty() ? 0 : SymSetNextChar(pair, set);
  // With only one character, first equals the size, so second is 0 and the closing text is empty;
  // an empty pair leaves both empty.
  std::size_t second = first < pair.size() ? SymSetNextChar(pair.substr(first), set) : 0;
  to.openParenthesis = std::string(pair.substr(0, first));
  to.closeParenthesis = std::string(pair.substr(first, second));
}

// Fills only the gaps of a, so the order of the calls is the order of priority, and a must start
// out reset or old values would win. A field added to MergeOptions needs a line here, or no
// layer's value for it reaches the active one.
int MergeOptionLayer(MergeOptions& a, const MergeOptions& b) {
  // Recognised by address, not content: a copy of the mdf layer would be merged like any other
  // layer, output location included.
  const bool fromForm = &b == &Job().mdf;
  TakeInt(a.overlaylpp, b.overlaylpp);
  TakeInt(a.overlayspacing, b.overlayspacing);
  TakeInt(a.carriagecontrol, b.carriagecontrol);
  TakeInt(a.overlayfont, b.overlayfont);
  TakeInt(a.ncopies, b.ncopies);
  TakeInt(a.nreplicates, b.nreplicates);
  TakeInt(a.encode, b.encode);
  TakeInt(a.multi, b.multi);
  TakeInt(a.date, b.date);
  TakeInt(a.time, b.time);
  TakeInt(a.fieldsymbolset, b.fieldsymbolset);
  TakeInt(a.inputsymbolset, b.inputsymbolset);
  TakeInt(a.docvarsymbolset, b.docvarsymbolset);
  TakeText(a.SSTranslationINIFilename, b.SSTranslationINIFilename);
  TakeInt(a.datamode, b.datamode);
  TakeInt(a.macronum, b.macronum);
  TakeText(a.pageStartText, b.pageStartText);
  TakeChar(a.macrotype, b.macrotype);
  TakeInt(a.macroquota, b.macroquota);
  TakeInt(a.downloadfonts, b.downloadfonts);
  TakeInt(a.downloadmacros, b.downloadmacros);
  TakeInt(a.quiet, b.quiet);
  TakeInt(a.keepmacroflag, b.keepmacroflag);
  TakeInt(a.verbose, b.verbose);
  TakeInt(a.eventtrace, b.eventtrace);
  TakeInt(a.reformat, b.reformat);
  TakeInt(a.ITCReformat, b.ITCReformat);
  TakeInt(a.ITCNewFieldReset, b.ITCNewFieldReset);
  TakeInt(a.dollarpagenum, b.dollarpagenum);
  TakeInt(a.buflen, b.buflen);
  // A compiled form cannot choose where its output goes or the macro status table.
  if (!fromForm) {
    TakeText(a.outloc, b.outloc);
    TakeText(a.outmst, b.outmst);
  }
  // -1 is a genuine offset of one micro-inch, hence the separate marker -32768.
  TakeInt(a.xoffset, b.xoffset, kUnsetOffset);
  TakeInt(a.yoffset, b.yoffset, kUnsetOffset);
  TakeChar(a.prefixchar, b.prefixchar);
  TakeChar(a.ITCPrefixChar, b.ITCPrefixChar);
  TakeChar(a.VarPrefixChar, b.VarPrefixChar);
  TakeChar(a.DictVarPrefixChar, b.DictVarPrefixChar);
  TakeChar(a.EventNamePrefixChar, b.EventNamePrefixChar);
  TakeInt(a.VariableSubstAllowed, b.VariableSubstAllowed);
  TakeChar(a.newlinechar, b.newlinechar);
  TakeChar(a.fieldchar, b.fieldchar);
  TakeChar(a.comma, b.comma);
  TakeChar(a.quote, b.quote);
  TakeInt(a.bPrintAllPages, b.bPrintAllPages);
  TakeText(a.zFormFilePath, b.zFormFilePath);
  TakeText(a.zLogoFilePath, b.zLogoFilePath);
  TakeText(a.zDataFilePath, b.zDataFilePath);
  TakeInt(a.bFieldPictures, b.bFieldPictures);
  MergeCurrency(a.currency, b.currency);
  TakeInt(a.bExactFieldNameMatching, b.bExactFieldNameMatching);
  TakeTray(a.zSTrayIn, a.zSTrayInKind, b.zSTrayIn, b.zSTrayInKind);
  TakeTray(a.zSTrayOut, a.zSTrayOutKind, b.zSTrayOut, b.zSTrayOutKind);
  TakeTray(a.zSDuplexOption, a.zSDuplexOptionKind, b.zSDuplexOption, b.zSDuplexOptionKind);
  TakeInt(a.flashmemformat, b.flashmemformat);
  TakeArray(a.flashmemVolumeNumber, b.flashmemVolumeNumber);
  TakeInt(a.fixeddiskformat, b.fixeddiskformat);
  TakeArray(a.fixeddiskVolumeNumber, b.fixeddiskVolumeNumber);
  TakeInt(a.ExtendedBarcode, b.ExtendedBarcode);
  TakeInt(a.bExecPreambleAtHatForm, b.bExecPreambleAtHatForm);
  // Only the method has 0 as its marker; for the other three 0 is a real setting. A layer with
  // method 0 and contrast 40 hands over the contrast alone.
  TakeInt(a.greyscale.method, b.greyscale.method, 0);
  TakeInt(a.greyscale.contrast, b.greyscale.contrast);
  TakeInt(a.greyscale.brightness, b.greyscale.brightness);
  TakeInt(a.greyscale.threshold, b.greyscale.threshold);
  TakeInt(a.UseOldFontBaseline, b.UseOldFontBaseline);
  TakeInt(a.GenerateOS2MetaFile, b.GenerateOS2MetaFile);
  // As 0 means unset, a layer cannot turn this off when a later merged layer holds 1.
  TakeInt(a.bPostProcLblGraph, b.bPostProcLblGraph, 0);
  TakeInt(a.PrintFaxMode, b.PrintFaxMode);
  TakeInt(a.RecordFormat, b.RecordFormat);
  TakeArray(a.TempPrefix, b.TempPrefix);
  TakeText(a.zLibraryMember, b.zLibraryMember);
  TakeText(a.zPdfBMK, b.zPdfBMK);
  TakeText(a.zPdfBMS, b.zPdfBMS);
  TakeInt(a.InlineMacros, b.InlineMacros);
  TakeInt(a.SuppressTransparency, b.SuppressTransparency);
  TakeInt(a.CPLOCK, b.CPLOCK);
  TakeInt(a.CommPortSetup, b.CommPortSetup);
  // The four port numbers merge one by one and do not depend on which layer supplied
  // CommPortSetup.
  TakeInt(a.commPortSettings.baudRate, b.commPortSettings.baudRate);
  TakeInt(a.commPortSettings.dataBits, b.commPortSettings.dataBits);
  TakeInt(a.commPortSettings.parity, b.commPortSettings.parity);
  TakeInt(a.commPortSettings.stopBits, b.commPortSettings.stopBits);
  TakeChar(a.ZebraHexControlChar, b.ZebraHexControlChar);
  TakeInt(a.IgnoreFieldGlobalFlag, b.IgnoreFieldGlobalFlag);
  TakeInt(a.UseOldPageLength, b.UseOldPageLength);
  TakeInt(a.TruncFirstLine, b.TruncFirstLine);
  TakeInt(a.UseVorlaneTRayIDs, b.UseVorlaneTRayIDs);
  TakeInt(a.reformatGlobals, b.reformatGlobals);
  TakeInt(a.autfld, b.autfld);
  TakeInt(a.PDF417BackComp53, b.PDF417BackComp53);
  TakeInt(a.PDF417Convert, b.PDF417Convert);
  TakeText(a.PDF417EOL, b.PDF417EOL);
  TakeInt(a.ReplaceChars, b.ReplaceChars);
  TakeText(a.QRCODEEOL, b.QRCODEEOL);
  return 1;
}

// Unlike a merge, this overwrites every field, unset ones included. The texts are duplicated, so
// freeing one record leaves the other intact.
int CopyOptions(MergeOptions& to, const MergeOptions& from) {
  to = from;
  return 0;
}

// Compares exactly, texts by byte and case, and one difference is enough for 0. Settings not
// listed, such as eventtrace and zDataFilePath, do not keep two jobs apart; a new option that must
// do so has to be added to the list.
int SameJobOptions(const MergeOptions& a, const MergeOptions& b) {
  const CurrencySettings& ca = a.currency;
  const CurrencySettings& cb = b.currency;
  bool same =
      a.overlaylpp == b.overlaylpp && a.overlayspacing == b.overlayspacing &&
      a.carriagecontrol == b.carriagecontrol && a.ncopies == b.ncopies && a.nreplicates == b.nreplicates &&
      a.encode == b.encode && a.multi == b.multi && a.date == b.date && a.time == b.time &&
      a.fieldsymbolset == b.fieldsymbolset && a.datamode == b.datamode && a.macronum == b.macronum &&
      a.macrotype == b.macrotype && a.macroquota == b.macroquota && a.downloadfonts == b.downloadfonts &&
      a.downloadmacros == b.downloadmacros && a.quiet == b.quiet && a.keepmacroflag == b.keepmacroflag &&
      a.verbose == b.verbose && a.reformat == b.reformat && a.dollarpagenum == b.dollarpagenum &&
      a.buflen == b.buflen && a.xoffset == b.xoffset && a.yoffset == b.yoffset &&
      a.prefixchar == b.prefixchar && a.ITCPrefixChar == b.ITCPrefixChar &&
      a.VarPrefixChar == b.VarPrefixChar && a.DictVarPrefixChar == b.DictVarPrefixChar &&
      a.newlinechar == b.newlinechar && a.fieldchar == b.fieldchar && a.comma == b.comma &&
      a.quote == b.quote && a.bPrintAllPages == b.bPrintAllPages && ca.decimalPoint == cb.decimalPoint &&
      ca.thousandsSeparator == cb.thousandsSeparator && ca.symbolPosition == cb.symbolPosition &&
      ca.symbol == cb.symbol && ca.credit == cb.credit && ca.debit == cb.debit &&
      ca.parentheses == cb.parentheses && a.bFieldPictures == b.bFieldPictures &&
      a.bExactFieldNameMatching == b.bExactFieldNameMatching && a.flashmemformat == b.flashmemformat &&
      a.fixeddiskformat == b.fixeddiskformat && a.outloc == b.outloc && a.outmst == b.outmst &&
      a.zFormFilePath == b.zFormFilePath && a.zSTrayIn == b.zSTrayIn && a.zSTrayOut == b.zSTrayOut &&
      a.zSDuplexOption == b.zSDuplexOption && a.ExtendedBarcode == b.ExtendedBarcode;
  return same ? 1 : 0;
}
