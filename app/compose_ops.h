// The reading and composing subsystem's operations (the editors, the address
// book, PGP, the mail libraries), as the shell, the browser and the
// connections reach them. Compose builds the table (ComposeOperations) and
// start-up installs it whole.
#pragma once
#include <windows.h>

#include "app/command_state.h"

#define PELMORA_COMPOSE_OPERATIONS(X)                  \
  X(void, OpenAddressBook, (), ())                     \
  X(void, ReplyToMessage, (const char* text), (text))  \
  X(void, OpenNotes, (), ())                           \
  X(void, NewFax, (), ())                              \
  X(void, NewMailTo, (const char* address), (address)) \
  X(void, NewMessage, (const char* text), (text))      \
  X(void, ReplyByMail, (const char* who), (who))       \
  X(void, ScanForAddresses, (), ())                    \
  X(void, SignatureDialog, (), ())                     \
  X(void, PgpEncryptDialog, (), ())                    \
  X(void, BrowserReply, (), ())                        \
  X(void, BrowserReplyByMail, (), ())                  \
  X(void, BrowserNewMessage, (), ())

#define PELMORA_COMPOSE_QUERIES(X)                                 \
  X(HWND, ActiveEditorWindow, (), nullptr)                         \
  X(bool, PgpSetUp, (), false)                                     \
  X(bool, EditorWordWrap, (), false)                               \
  X(HWND, addressBookWindow, (), nullptr)                          \
  X(bool, wordWrapOf, (HWND editor), false)                        \
  X(bool, loadMapi, (), false)                                     \
  X(bool, loadMapiVim, (), false)                                  \
  X(void, unloadMapi, (), void())                                  \
  X(void, unloadMapiVim, (), void())                               \
  /* -3: the collectors without a library */                       \
  X(int, collectMapiMail, (const char* path), -3)                  \
  X(int, collectVimMail, (const char* path), -3)                   \
  /* what the last collection appended, once its file is queued */ \
  X(void, markMapiMailRead, (), void())                            \
  X(void, markVimMailRead, (), void())

struct ComposeOps {
  PELMORA_COMPOSE_OPERATIONS(PELMORA_OPS_MEMBER)
  PELMORA_COMPOSE_QUERIES(PELMORA_OPS_MEMBER)
};
extern ComposeOps g_composeOps;
extern const ComposeOps kDefaultComposeOps;

#define COMPOSE_OP_SET(name) (g_composeOps.name != kDefaultComposeOps.name)
