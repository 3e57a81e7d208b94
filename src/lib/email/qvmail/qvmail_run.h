// qvmail: loads a mail transport plug-in through QvGetPnpObj, with a preference handler
// over the INI file named first on the command line, and runs one command:
//
//   qvmail INI send --to A --cc B --bcc C --subject S --text FILE --attach FILE ...
//   qvmail INI list                 one line a message: number, sender, subject
//   qvmail INI retrieve DIR         DIR/N.txt (the text), DIR/N/NAME (the attachments),
//                                   DIR/N.info (subject, sender, To and Cc lines)
//   qvmail INI delete N             the N-th message of the listing (from 1)
//   send-form, load-form, return, html-merge: the form commands (qvmail_forms.h)
//
// The INI's [qvmail] section names the plug-in (Plugin, default libqvbpop.so beside the
// program, then in ../lib) and the user (User); the password comes from the environment
// variable QVMAIL_PASSWORD, never from a file or the command line. The transport's own
// settings are in its sections of the same INI. Exit status 0, else 1 with the messages
// on standard error.
#pragma once

int QvMailRun(int argc, char** argv);
