// The connection run: a service's actions leave through an outside engine
// program, what it confirms leaves the outbasket, and its report goes to the
// import program. Win32.
#pragma once
#include <windows.h>

enum : int {
  ConnectInteractive = 1103,
  ConnectManual = 1171,
  ConnectActionsOnly = 1173,
};

// Runs the services ("*": the pending service list) one after the other.
void Connect(int mode, const char* services, long connectionNumber);

// Service keys separated by ";" ("close" ends the program after the run);
// Connect takes each from its head as it is done.
extern char g_pendingServices[4096];
// The connect list: the services of the next connection, joined by ";",
// which "*" stands for when nothing is pending.
void SetConnectList(const char* services);
const char* ConnectList();
// Set from a service's reply.bsc to the end of its clean-up.
extern bool g_connectionRunning;

// "<data><svc>\reply.bsc" to "reply.ebs" and the body files. 0 when no
// script could be written (a stale success.log that cannot be erased
// included).
int BuildReplyScript(const char* service, int withWaitingMessages);
// Sorts a success log's numbers in place (through a new file).
int SortSuccessLog(const char* path);
// Drops the actions the engine confirmed from "<data><svc>.bsc". 0 when
// there was no log or a file could not be read or written: nothing changed.
int ApplySuccessLog(const char* service);
// Finishes what a run killed part-way left: a success log applied or half
// applied, held actions set aside, the engine's input. Connect calls it
// before a service's actions are touched.
void RecoverConnectFiles(const char* service);

// The engine lock "<data><svc>\engine.lck", opened shared with nobody: a run
// holds it while it touches the service's engine files, and hands it over to
// the engine, which takes it as it starts, holds it until it ends and does
// nothing when it cannot take it; the run takes it back once the engine has
// ended. So the lock stays taken for as long as an engine of the service
// lives, even one whose program was ended or killed. The handle, or
// INVALID_HANDLE_VALUE with *busy set when someone holds it (*busy clear when
// the file cannot be opened for another reason).
HANDLE TakeEngineLock(const char* service, bool* busy);
// Closes the lock and erases its file (nothing for INVALID_HANDLE_VALUE).
void ReleaseEngineLock(const char* service, HANDLE lock);
// How long a run waits for an earlier engine of its service to end before it
// gives up and says so (milliseconds).
extern unsigned g_engineWaitMs;

// Numbered copies "<data>backup\<stem>NNN<ext>", 001 the newest.
void BackupGeneration(const char* path);
// Erases the Internet service's old spool files.
void DeleteOldDatFiles(const char* service);

// What a run calls in parts built elsewhere, and where tests look in.
struct ConnectHooks {
  // Starts the engine and waits; 1 when it ran.
  int (*runAndWait)(const char* commandLine, int showState);
  // The add-ons' hooks: true when one aborts the connection.
  bool (*callPreProcess)(const char* service);
  bool (*callPostProcess)(const char* service);
  // The outbasket review before a connection: true when it ended with OK.
  bool (*review)(const char* service);
  // Folder-information requests, then the due scheduler jobs of the service.
  void (*addShow)(const char* service);
  void (*runDueJobs)(const char* service);
  void (*refreshFolderInfo)(const char* service);
  // Called at each named point of a service's run; tests end the process here.
  void (*step)(const char* name);
};
extern ConnectHooks g_connectHooks;
extern const ConnectHooks kDefaultConnectHooks;

struct OnlineOps;
void AddConnectOperations(OnlineOps& ops);

// The dial-up networking functions, bound when first loaded.
struct CRasApi {
  using StatusProc = DWORD(WINAPI*)(void*, void*);
  using EnumConnectionsProc = DWORD(WINAPI*)(void*, DWORD*, DWORD*);
  using EnumEntriesProc = DWORD(WINAPI*)(const char*, const char*, void*, DWORD*, DWORD*);
  using DialParamsProc = DWORD(WINAPI*)(const char*, void*, BOOL*);
  HMODULE module = nullptr;
  FARPROC dial = nullptr;
  FARPROC hangUp = nullptr;
  StatusProc getConnectStatus = nullptr;
  FARPROC getErrorString = nullptr;
  EnumConnectionsProc enumConnections = nullptr;
  EnumEntriesProc enumEntries = nullptr;
  DialParamsProc getEntryDialParams = nullptr;  // may be missing
  // 1 when loaded with the first six found.
  int Load();
  void Release();
  DWORD GetConnectStatus(void* connection, void* status);
  DWORD EnumConnections(void* buffer, DWORD* size, DWORD* count);
  DWORD EnumEntries(const char* reserved, const char* phonebook, void* buffer, DWORD* size, DWORD* count);
  // 635 when the function is missing.
  DWORD GetEntryDialParams(const char* phonebook, void* params, BOOL* passwordFound);
};
extern CRasApi g_rasApi;

// 1 when a dial-up connection is up.
int AlreadyConnected();
// Orders a pending service list in place so services dialling alike follow
// each other, and allows sharing the line when none is up yet.
void OptimiseDials(char* list);
// " /nodisconnect", " /disconnect" or "" for the service's engine.
void DialShareSuffix(char* out, const char* service, const char* list);
// Writes the entry and the dial-up entry's remembered user and password
// into the service's settings.
void SyncRasDialParams(const char* service, const char* entry);
