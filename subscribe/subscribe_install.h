// Puts the subscription code into the program's tables (Win32).
#pragma once

struct ConnectHooks;
struct MessageBaseHooks;
struct MessageOpsHooks;
struct SubscribeChangeHooks;
struct WindowClassProcs;
// The moderator list behind the message base's questions; the folders a
// connection shows and refreshes; the subscription windows' classes (the
// subscribe window's, the file window's, the resumes'); the boxes, folders
// and outbasket of the subscription changes, their table whole.
void AddSubscribeMessageBaseHooks(MessageBaseHooks& hooks);
void AddSubscribeMessageOpsHooks(MessageOpsHooks& hooks);
void AddSubscribeConnectHooks(ConnectHooks& hooks);
void AddSubscribeWindowClasses(WindowClassProcs& procs);
SubscribeChangeHooks ProgramSubscribeChangeHooks();

struct SubscribeOps;
// The subscription windows' operations, built from their functions;
// start-up installs the table whole (g_subscribeOps).
SubscribeOps SubscribeOperations();
