// qvmail: the mail front end's entry (wiring only; the work is in qvmail_run.cpp).
#include "lib/email/qvmail/qvmail_run.h"

int main(int argc, char** argv) { return QvMailRun(argc, argv); }
