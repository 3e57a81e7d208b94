// The form commands of qvmail, over the forms exchange library:
//
//   qvmail INI send-form --data FILE [--template FILE] [--cfm FILE] [--attach FILE] ...
//                        [--type MSGTYPE] [--include-template] [--pack-attach] [--encrypt]
//                        [--text FILE] [--route ADDR;ADDR...]
//                                  sends the form; the data file stays the caller's;
//                                  --route: the To of each step of the circulation list
//   qvmail INI load-form DIR       the inbox's first form message: DIR/data.dat, the
//                                  template under its own name, DIR/attachments/NAME,
//                                  DIR/history.txt ("step N", then "NNNNN sender template")
//   qvmail INI return N            sends the inbox's first form back N steps
//   qvmail INI send-on [--data FILE]
//                                  sends the inbox's first form on to the next step of its
//                                  circulation list with its template (FILE: the data as
//                                  edited, in place of the data received)
//   qvmail html-merge DATA TEMPLATE OUT [--form NAME] [--url URL] [--codebase URL]
//                                  the page filled from the data file (no transport)
#pragma once

class qvEmEnv;

// 1 when command is one of the transport's form commands.
int QvMailIsFormCommand(const char* command);
// The exit status of a form command over the logged-on environment.
int QvMailFormCommand(qvEmEnv& env, const char* command, int argc, char** argv);
// The exit status of html-merge (argv after the command word).
int QvMailHtmlMerge(int argc, char** argv);
