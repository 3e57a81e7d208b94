/* The C interface of the XML data import plug-in (libqvxmltrans.so), which translates an
 * XML data file into field-nominated data. The print agent loads the plug-in when it first
 * meets an XML data file and binds four of these functions by name; the plug-in defines
 * all five and exports nothing else. No exception leaves any of them.
 *
 * Memory run, as the print agent makes it:
 *
 *   qvTranslateXMLToStream(argc, argv, &handle)  once; the caller owns handle from here on,
 *                                                whatever the result; the whole translation
 *                                                waits in a temporary file of the handle's,
 *                                                without a name, in $TMPDIR (else /tmp)
 *   result 1: qvGetXMLTransStr(buffer, size, handle) until it gives 3
 *   result 0, or a later 0 from qvGetXMLTransStr:
 *     qvGetXMLTransError(handle, -1, ..., &longest, NULL, NULL)  the count of messages
 *     qvGetXMLTransError(handle, i, ..., dateTime, text)         i = 1 .. count, with
 *                                         text of longest + 1 bytes and dateTime of
 *                                         QV_XMLTRANS_DATETIME_SIZE bytes
 *   qvFreeXMLTrans(handle)
 *
 * The argument vector has the form of a command line: argv[0] is the path of the
 * configuration file ("kci"), the others are name=value settings. */
#pragma once

#ifdef __cplusplus
#define QV_XMLTRANS_API extern "C" __attribute__((visibility("default")))
#else
#define QV_XMLTRANS_API __attribute__((visibility("default")))
#endif

/* Results of qvGetXMLTransStr. */
#define QV_XMLTRANS_FAILED 0 /* no translated text (the run failed), or a read error */
#define QV_XMLTRANS_LINE 1   /* a line, or the next part of a long one, was copied */
#define QV_XMLTRANS_END 3    /* the end of the text; the buffer is left as it was */

/* The date-time buffer of qvGetXMLTransError: the plug-in writes at most 63 characters
 * and a NUL. */
#define QV_XMLTRANS_DATETIME_SIZE 64

/* Run to a file (the output file setting) or to standard output. 1 translated, 0 failed. */
QV_XMLTRANS_API int qvTranslateXMLToDat(int argc, char** argv);

/* Run to memory. 1 translated, 0 failed; the handle is stored through handle in both cases
 * (null only when no translator could be made) and released with qvFreeXMLTrans. */
QV_XMLTRANS_API int qvTranslateXMLToStream(int argc, char** argv, void** handle);

/* The next line of the translation, ended by its line feed, with a NUL behind it. A line
 * that needs more than size - 1 bytes is cut after the whole characters that fit and its
 * rest comes with the next calls. A null handle, a failed run or a buffer too small for
 * one character and its NUL give QV_XMLTRANS_FAILED. */
QV_XMLTRANS_API int qvGetXMLTransStr(char* buffer, unsigned int size, void* handle);

/* index -1: the count of kept messages, the length of the longest text (without its NUL)
 * in *length. index 1 .. count: with text given, the message's number, severity, text
 * (with its NUL) and, when dateTime is given, its date and time; with text null only its
 * length. The result is then the number of entries of the message. id, severity and
 * length may be null. A null handle gives 0 and an empty text. */
QV_XMLTRANS_API unsigned int qvGetXMLTransError(void* handle, int index, unsigned int* id, unsigned int* severity,
                                                unsigned int* length, char* dateTime, char* text);

/* Deletes the translator and its text; a null handle is ignored. */
QV_XMLTRANS_API void qvFreeXMLTrans(void* handle);
