// What the maintenance files share among themselves: the progress dialog,
// the running mark, the status window lines, the questions an unattended run
// answers itself, and paths in the data directory. Win32.
#pragma once
#include <windows.h>

#include <string>

// The folder record's log, or empty when its base name would leave the data directory.
std::string FolderLog(const char* baseName);

// A line for the status window.
void PrintStatusLine(const char* text);
// Asks yes or no; an unattended run takes `unattendedAnswer` (the answer that
// changes nothing) without asking, and logs the question.
bool AskUnlessUnattended(const char* question, bool unattendedAnswer);
// A box, or in an unattended run only the debug log.
void NoteUnlessUnattended(const char* text);

// Marks a reindex or prune as running while it lives; the open topic learns
// of it through g_messageBaseHooks.longOperation, which start-up points at
// MaintenanceRunning.
struct MaintenanceRun {
  MaintenanceRun();
  ~MaintenanceRun();
};

struct ConfRec;
// The folder is one the scope takes: all, the open one, or the selected ones
// (its selected byte, or named in the message-base window's selection).
bool InScope(const ConfRec& rec, int scope);

// Ends the process at `point` when a test asked for it.
void DieAt(const char* point);

// Opens the folder named as the one topic (no switching bookkeeping): 1 opened.
int OpenFolderTopic(const char* name);

// The "Which ?" dialog of the template: the scope, or 0 for Cancel.
int AskScope(const char* templateName);

// The modeless progress dialog "Scan"; one at a time. The Set and Show
// calls change the dialog at once (a text it already shows is left alone).
bool CreateScanDialog(const char* title);
void DestroyScanDialog();
void ScanSetText(int control, const char* text);
void ScanSetProgress(long position, long range);
void ScanShowElapsed(DWORD startTick);
HWND ScanDialog();

// Paced progress for runs whose steps are quicker than anyone reads: under
// Wine each text shown paints at once and each pump is a round trip, which
// for a folder of a few milliseconds cost more than a tenth of the work. The
// Hold calls keep a text back; ScanPaceNow shows every held text and pumps
// the queue once kScanPaceMilliseconds have passed since the last paced show
// (or the dialog's opening), and does nothing before. A Set call on the same
// control drops its held text. What is still held when the dialog closes is
// never shown.
void ScanHoldText(int control, const char* text);
void ScanHoldProgress(long position, long range);
void ScanHoldElapsed(DWORD startTick);
void ScanPaceNow();
// ScanPaceNow for a loop over every message (a rebuild's records): the clock
// is read every kScanPaceSteps calls only. Nothing while no dialog is up, so
// an ordinary open's rebuild never pumps.
void ScanPace();
// ScanPace for a reindex's message: the number, when above 0, is shown too.
void ScanPaceMessage(long number);
constexpr DWORD kScanPaceMilliseconds = 100;
constexpr unsigned kScanPaceSteps = 1024;

// The clock that paces the dialog; tests replace it.
struct ScanProgressHooks {
  DWORD (*milliseconds)();
};
extern const ScanProgressHooks kDefaultScanProgressHooks;
extern ScanProgressHooks g_scanProgressHooks;
