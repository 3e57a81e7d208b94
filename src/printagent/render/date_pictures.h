// Date and time pictures of picture clauses: "dateqvDD MMMM YYYY", "timeqvHH:mm",
// "datexpg%d.%m.%Y" (a strftime format as it stands), "datejx..." and the layout
// numbers "date", "date5".
//
// Picture names, compared without case, in this order (style: 0 tokens with '%' literal,
// 1 strftime as it stands, 2 tokens and strftime):
//   dateqv 0  datexpg 1  datejx 2  date 0  timeqv 0  timexpg 1  timejx 2  time 0
// Tokens: DDDD %A  DDD %a  DD %d  MMMM %B  MMM %b  MM %m  YYYY %Y  YY %y  HH %H  hh %I
//   mm %M  ss %S  XM %p  WKS %U  WKM %W  JJJ %j  TZ %Z; "\ " is dropped, "\c" is c.
// Day and month names come from the run-time library's strftime (the C locale unless the
// program sets another).
#pragma once

#include <string>
#include <string_view>

// Formats the value in place: 0 done; -1070 not a date or time picture; -1071 the value
// is not a valid date or time. The value is six or eight digits (MMDDYY or MMDDYYYY;
// HHMMSS for times).
int FormatDateTimePicture(std::string& value, std::string_view picture);
