// Encrypting, signing and decoding messages through the outside encryption
// program named in the options ("Pgp Program"), and its key list.
#pragma once
#include <windows.h>

// Runs the program in its own directory with the arguments, the input file
// as its standard input, the output file as its standard output (the log
// instead when there is none) and the log as its error output: 0 when the
// program is missing or too old, else 1 (also when it could not start,
// after telling the user).
int RunPgp(const char* arguments, const char* input, const char* output, const char* log);
// 1 when the run succeeded by its report, else 0 (the report shown).
int CheckPgpLog(const char* output, const char* log);
// Fills a list box (user id, TAB, key id) or a combo box (user id [key id])
// with the public ring's keys; 0 when the program is not set up.
int ListPgpKeys(HWND control, bool listBox);
// The row of the user's own key ("Pgp User Id") in the list last filled;
// -1 when the list did not hold it.
int PgpOwnKeyRow();
// Runs the chosen action (5937 send the public key, 5938 sign, 5939
// encrypt to the selected rows of recipients) on the editor's text; 1 on
// success.
int PgpEncrypt(HWND editor, HWND recipients);
// The "PGPEncrypt" dialog on the active editor.
void PgpEncryptDialog();
// Decrypts the current message, checks its signature or adds the key it
// carries, and shows what came out with the program's report in the view.
void PgpDecodeMessage(HWND view);
// Whether "Pgp Program" is set.
bool PgpSetUp();
// The encryption dialog and whether PGP is set up, into compose's table.
struct ComposeOps;
void AddPgpOperations(ComposeOps& ops);
