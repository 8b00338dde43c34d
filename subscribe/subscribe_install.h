// Puts the subscription code into the program's tables (Win32).
#pragma once

// The moderator list behind the message base's and the shell's questions,
// and the boxes, folders and outbasket of the subscription changes.
void InstallSubscribeHooks();

struct SubscribeOps;
// The subscription windows' operations, built from their functions;
// start-up installs the table whole (g_subscribeOps).
SubscribeOps SubscribeOperations();
