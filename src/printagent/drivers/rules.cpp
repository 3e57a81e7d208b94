// The rule writer of each output language.
//
//   0  PCL 5       ESC*p..Y ESC*c..B (set-up), ESC*p..X ESC*c..a0P (bar); the width is sent
//                  again only when it changed
//   1  PostScript  "x1 un y1 un x2 un y2 un w un 0 ind_color vect" (prologue procedures)
//   2  CSI         rectangle command pair          4  bracket language: two 11-byte commands
//   9  PRESCRIBE   pen path                        13 PCL XL: NewPath .. PaintPath
//   16 ESC/Page    GS rectangle command            21 XML: <VerticalBar .../>
//   98 PDF         "w x1 y1 m x2 y2 l S" in device dots, y down
#include "printagent/drivers/rules.h"

#include "printagent/drivers/metacode_rules.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "printagent/drivers/device_text.h"
#include "printagent/drivers/driver_services.h"
#include "printagent/drivers/driver_state.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/drivers/windows_drawing.h"
#include "printagent/drivers/output_writer.h"
#include "printagent/drivers/pclxl_encoder.h"
#include "printagent/merge/form_sections.h"
#include "printagent/merge/jobstate.h"

namespace drivers {

namespace {

struct Line {
  int x1, y1, x2, y2;
};

// The centre line of a rule, turned as the rule is.
Line CentreLine(int x, int y1, int y2, int width, int angle, int px, int py) {
  if (angle == 0) return {x + width / 2, y1, x + width / 2, y2};
  int rx1 = x, ry1 = y1, rx2 = x + width, ry2 = y2;
  RotateRect(angle, px, py, rx1, ry1, rx2, ry2);
  if (angle == 90 || angle == 270) return {rx1, ry1 + width / 2, rx2, ry1 + width / 2};
  if (angle == 180) return {rx1 + width / 2, ry1, rx1 + width / 2, ry2};
  return {rx1, ry1, rx2, ry2};
}

void Pcl(int x, int y1, int y2, int width, int angle, int px, int py, std::string& cmd) {
  DriverState& d = Drivers();
  auto yForm = [&](int y, int h) {
    cmd += "\x1b*p";
    AppendInt(cmd, y);
    cmd += "Y\x1b*c";
    AppendInt(cmd, h);
    cmd += 'B';
  };
  auto xBar = [&](int xx) {
    cmd += "\x1b*p";
    AppendInt(cmd, xx);
    cmd += "X\x1b*c";
    if (width != d.lastPCLRuleWidth) {
      AppendInt(cmd, width);
      cmd += "a0P";
    } else {
      cmd += "0P";
    }
  };
  if (angle == 0) {
    if (width < 1) yForm(y1, y2 - y1 + 1);
    else xBar(x);
  } else {
    int rx1 = x, ry1 = y1, rx2 = x + width, ry2 = y2;
    RotateRect(angle, px, py, rx1, ry1, rx2, ry2);
    if (width < 1) {
      if (angle == 180) {
        yForm(ry1, ry2 - ry1 + 1);
      } else {
        cmd += "\x1b*p";
        AppendInt(cmd, rx1);
        cmd += "X\x1b*c";
        AppendInt(cmd, rx2 - rx1 + 1);
        cmd += 'A';
      }
    } else if (angle == 180) {
      xBar(rx1);
    } else {
      cmd += "\x1b*p";
      AppendInt(cmd, ry1);
      cmd += "Y\x1b*c";
      if (width != d.lastPCLRuleWidth) {
        AppendInt(cmd, width);
        cmd += "b0P";
      } else {
        cmd += "0P";
      }
    }
  }
  d.lastPCLRuleWidth = width;
}

}  // namespace

int RotateRect(int angle, int px, int py, int& x1, int& y1, int& x2, int& y2) {
  auto turn = [&](int& x, int& y) {
    const int ax = std::abs(x - px), ay = std::abs(py - y);
    switch (angle) {
      case 90: x = px + ay; y = py - ax; break;
      case 180: x = px - ax; y = py - ay; break;
      case 270: x = px - ay; y = py + ax; break;
      default: break;
    }
  };
  turn(x1, y1);
  turn(x2, y2);
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  return 1;
}

int DrawRule(int x, int y1, int y2, int width, int angle, int px, int py, int colour) {
  JobState& j = Job();
  std::string cmd;
  switch (j.OutputLanguage) {
    case kLangPCL:
      Pcl(x, y1, y2, width, angle, px, py, cmd);
      break;
    case kLangPostScript: {
      if (width == 0) return WriteOutputText("[] 0 setdash\r\n");
      const Line l = CentreLine(x, y1, y2, width, angle, px, py);
      const int w = (j.deviceFlags & kFlagThinPSRules) ? width - 4 : width;
      for (int v : {l.x1, l.y1, l.x2, l.y2, w}) {
        AppendInt(cmd, v);
        cmd += " un ";
      }
      if (colour <= 1) {
        cmd += "0 ind_color vect\r\n";
      } else {
        int r = 0, g = 0, b = 0;
        GetPaletteColour(0, colour, r, g, b);
        for (int c : {r, g, b}) {
          AppendFixed(cmd, c / 255.0, 3);
          cmd += ' ';
        }
        cmd += "vect_c\r\n";
      }
      break;
    }
    case kLangCSI: {
      if (width < 1) return 0;
      int rx1 = x, ry1 = y1, rx2 = x + width, ry2 = y2;
      if (angle != 0) RotateRect(angle, px, py, rx1, ry1, rx2, ry2);
      auto pos = [&](int xx, int yy) {
        cmd += "\x1b[";
        AppendInt(cmd, xx);
        cmd += '`';
        cmd += "\x1b[";
        AppendInt(cmd, yy);
        cmd += 'd';
      };
      pos(rx1, ry1);
      cmd += "\x1b[3;9s";
      pos(rx2 - 1, ry2);
      cmd += "\x1b[9r";
      break;
    }
    case kLangBracket: {
      if (width < 1) return 0;
      int rx1 = x, ry1 = y1, rx2 = x + width - 1, ry2 = y2;
      RotateRect(angle, px, py, rx1, ry1, rx2, ry2);
      cmd = std::string("\x1b[Q\x06\x00\x01\x04", 7);
      AppendBE16(cmd, rx1);
      AppendBE16(cmd, ry1);
      cmd += std::string("\x1b[i\x06\x00\x01\x00", 7);
      AppendBE16(cmd, rx2 - rx1 + 1);
      AppendBE16(cmd, ry2 - ry1 + 1);
      break;
    }
    case kLangWindows:
    case kLangWindowsFormFonts:
      return winprint::GdiDrawRule(x, y1, y2, width, angle, px, py, colour);
    case kLangPrescribe: {
      DriverState& d = Drivers();
      if (width < 1) {
        d.lastPrescribePenWidth = -1;
        return WriteOutputText("PAT 1;DPAT 1;");
      }
      const Line l = CentreLine(x, y1, y2, width, angle, px, py);
      if (width != d.lastPrescribePenWidth) {
        cmd = "SPD ";
        AppendInt(cmd, width);
        cmd += ';';
        d.lastPrescribePenWidth = width;
      }
      cmd += "MZP ";
      AppendInt(cmd, l.x1);
      cmd += ',';
      AppendInt(cmd, l.y1);
      cmd += ";NEWP;PDRP ";
      AppendInt(cmd, l.x2 - l.x1);
      cmd += ',';
      AppendInt(cmd, l.y2 - l.y1);
      cmd += ";STRK;";
      break;
    }
    case kLangPCLXL: {
      if (width < 1) return 0;
      const Line l = CentreLine(x, y1, y2, width, angle, px, py);
      PutByte(cmd, kXLNewPath);
      PutUInt16(cmd, static_cast<uint16_t>(width));
      PutAttr(cmd, kXAPenWidth);
      PutByte(cmd, kXLSetPenWidth);
      PutUInt16XY(cmd, l.x1, l.y1);
      PutAttr(cmd, kXAPoint);
      PutByte(cmd, kXLSetCursor);
      PutUInt16XY(cmd, l.x2, l.y2);
      PutAttr(cmd, kXAEndPoint);
      PutByte(cmd, kXLLinePath);
      PutByte(cmd, kXLPaintPath);
      break;
    }
    case kLangESCPage: {
      if (width < 1) return 0;
      int rx1 = x, ry1 = y1, rx2 = x + width, ry2 = y2;
      RotateRect(angle, px, py, rx1, ry1, rx2, ry2);
      cmd = "\x1d" "0tsE\x1d" "1dmG\x1d";
      std::vector<int> v;
      if (angle == 0 || angle == 180) v = {rx1, ry1, rx1 + width - 1, ry2, 0};
      else if (angle == 90 || angle == 270) v = {rx1, ry1, rx2, ry1 + width - 1, 0};
      bool first = true;
      for (int n : v) {
        if (!first) cmd += ';';
        AppendInt(cmd, n);
        first = false;
      }
      if (!v.empty()) cmd += "rG";
      break;
    }
    case kLangXML:
      if (width < 1) return 0;
      cmd = "\n\t\t<VerticalBar X=\"";
      AppendInt(cmd, x);
      cmd += "\" Y1=\"";
      AppendInt(cmd, y1);
      cmd += "\" Y2=\"";
      AppendInt(cmd, y2);
      cmd += "\" LineWidth=\"";
      AppendInt(cmd, width);
      cmd += "\" Angle=\"";
      AppendInt(cmd, angle);
      cmd += "\"/>";
      break;
    case kLangPDF: {
      if (width == 0) return WriteOutputText("[] 0 d\r\n");
      const Line l = CentreLine(x, y1, y2, width, angle, px, py);
      AppendInt(cmd, width);
      cmd += " w ";
      AppendInt(cmd, l.x1);
      cmd += ' ';
      AppendInt(cmd, l.y1);
      cmd += " m ";
      AppendInt(cmd, l.x2);
      cmd += ' ';
      AppendInt(cmd, l.y2);
      cmd += " l S\r\n";
      break;
    }
    case kLangMetacode:
      return DrawMetacodeRule(x, y1, y2, width, angle, px, py, colour);
    default:
      return 0;
  }
  WriteOutputText(cmd);
  return 0;
}

// Both shapes go through the dispatch point, so that whichever driver is installed draws
// them: a set-up call with width 0, then the rule.
void DrawVerticalRule(int x, int y1, int y2, int width, int colour) {
  ::DrawRule(x, y1, y2, 0, 0, x, y1, colour);
  ::DrawRule(x, y1, y2, width, 0, x, y1, colour);
}

void DrawHorizontalRule(int x1, int y, int x2, int width, int colour) {
  ::DrawRule(x1, y, y + (x2 - x1), 0, 90, x1, y, colour);
  ::DrawRule(x1, y, y + (x2 - x1), width, 90, x1, y, colour);
}

int LineToRule(int x1, int y1, int x2, int y2, int width, int style, int colour) {
  if (style != 1) return 0;
  if (std::abs(x1 - x2) < 2) DrawVerticalRule(x1, y1, y2, width, colour);
  else if (std::abs(y1 - y2) < 2) DrawHorizontalRule(x1, y1, x2, width, colour);
  else if (std::abs(y1 - y2) <= width / 2) DrawHorizontalRule(x1, (y1 + y2) / 2, x2, width, colour);
  return 0;
}

int DrawLineAsRule(int x1, int y1, int x2, int y2, int width, int style, int colour) {
  return LineToRule(x1, y1, x2, y2, width, style, colour);
}

}  // namespace drivers
