// Gives the subscribe window the virtual list box (Win32).
#pragma once

struct SubscribeListHooks;
SubscribeListHooks ProgramSubscribeListHooks();
