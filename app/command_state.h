// What every subsystem's table of operations shares: the program's
// single-instance windows, the command being dispatched and the refusal an
// operation gives while its owner has not installed it (its commands then
// stay disabled).
#pragma once
#include <windows.h>

// The program's single-instance MDI windows, as the active child.
enum class ActiveChild {
  None,
  Other,
  Editor,
  AddressBook,
  MessageBase,
  Browser,
  BookmarkManager,
  FileList,
  LibraryList,
  Connect,
  Subscribe
};

// The shape of every subsystem's table of operations (app/*_ops.h): two
// lists, X(result, name, (parameters), (arguments)) of operations that refuse
// until their owner installs them, and X(result, name, (parameters), neutral
// result) of members that answer as if the window or state were absent.
#define PELMORA_OPS_MEMBER(result, name, params, last) result(*name) params;
#define PELMORA_OPS_REFUSING(result, name, params, args) \
  result Unavailable##name params {                      \
    RefuseNotAvailable(CurrentCommand());                \
    return result();                                     \
  }
#define PELMORA_OPS_NEUTRAL(result, name, params, neutral) \
  result Neutral##name params { return neutral; }
#define PELMORA_OPS_REFUSING_ENTRY(result, name, params, args) Unavailable##name,
#define PELMORA_OPS_NEUTRAL_ENTRY(result, name, params, neutral) Neutral##name,

// The command being dispatched, which a refusal names; 0 outside FrameCommand,
// which sets it.
int CurrentCommand();
void SetCurrentCommand(int id);
// Refusals of the dispatcher: a status text naming the command.
void RefuseNotAvailable(int id);
void RefuseNoRight(int id);
// How many refusals were shown so far: the frame keeps a refusal's text up.
int CommandRefusals();
