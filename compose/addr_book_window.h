// The address book window (Win32): the MDI child that shows the current book,
// and what the editor and the shell use of it.
#pragma once
#include <windows.h>

#include <string>

class CAddrList;

// The current book's file: the personal book or the public one, by "Address
// Book Private".
std::string CurrentBookPath();
// The personal book, or the public one for a user with its right.
bool AddressBookCanEdit();
// Opens the window, or activates the open one.
void OpenAddressBook();
// Enables and checks the window's buttons and, when given, the menu's items.
void UpdateAddressBookMenu(HMENU menu);
// Selects that row alone and scrolls down to it; false for a row the list
// does not have.
bool SelectOnlyItem(HWND list, int row);
// The address lists' procedure (the window's list and the group dialog's
// Non-Members): printable keys go on in the parent's find box (4068), a
// right click selects an unselected row alone, and in the window the right
// button's release shows its pop-up menu. Subclass installs it.
LRESULT CALLBACK AddressListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam);
void SubclassAddressList(HWND list);
// One row of an address list (the window's, or the group dialog's names).
void DrawAddressItem(const DRAWITEMSTRUCT* item, bool nameOnly);
// The window's list, or none while it is closed.
HWND AddressBookList();
WNDPROC AddressBookClassProcedure();
struct WindowClassProcs;
struct WrxLinkHooks;
// The window's class; a card's import into the book, for the links of the
// rich-text views (the link table's builder, start-up installs it whole).
void AddAddressBookWindowClass(WindowClassProcs& procs);
WrxLinkHooks ProgramWrxLinkHooks();
struct ComposeOps;
void AddAddressBookOperations(ComposeOps& ops);
// Fills the window's list anew from the store (nothing while it is closed).
void AddressBookRefill();
// Marks the store as differing from the book's file, so the window writes it.
void AddressBookChanged();

// The editor's address fields' pop-up: Paste, the names of the book's first
// entries (as many as AddressPopupMenuSize gives for the screen) and, for a
// longer book, "More..." opening the window. The book is loaded when the
// window is closed and stays in the store for the chosen command.
int AddressPopupMenuSize(int screenHeight, int menuBarHeight);
HMENU BuildAddressPopupMenu();
void AddressPopupMenu(HWND control, POINT client);
// The chosen entry's recipients into the active editor's focused address
// field (To unless Cc or Bcc has the focus).
void AddEntryToEditor(int index);

// The book's report for printing, appended to a rich-text document: message
// fonts, a heading of the three columns and one row per entry of the store in
// its current order (the window is open).
void AddressBookReport(HWND control);

// Adds the contact of a ".vcf" card to the current book (the window's, or the
// file's when the window is closed) unless its name is there already.
void ImportVCard(const char* path);

// A new contact for the sender of message `number` of the open topic, unless
// the book has that name: 1 added, else 0.
// The senders of a message of the open topic, as the book takes them: its
// "From:" and then its "Reply-To:" (of two equal addresses, one); a message
// with neither gives its author text, qualified from the folder's service.
void MessageSenders(long number, CAddrList* list);
int AddSenderOfMessage(long number);
// Add to Address Book: the contact dialog, or with the message base window
// active the senders of its selected folders' messages.
void AddToAddressBook();

// Fills the outbasket parameter dialog's "User ID" box with the book's
// contacts (with dvnOnly the Dravenet ones), choosing the current message's
// sender when it is there: 0 when the book cannot be loaded or is empty.
int FillAddressCombo(HWND combo, bool dvnOnly);

// The contact and group dialogs (addr_book_dialogs_win32.cpp): edit entry
// `index` of the store, or a new one (-1); true after OK.
bool EditAddressEntry(HWND owner, int index, bool group);
// Fills the contact dialog's name and address from the current message's
// sender, or with recipient set from its first To: recipient.
void PickupFromMessage(HWND dialog, bool recipient);
// Replaces the "&name" words of an address field by the book's entries
// (loading the current book when the window is closed and the store empty).
void ExpandFieldNicknames(HWND edit);
// Completes the name being typed at the end of an address field with the
// recipients of the first contact it begins; the added text is left
// selected. False when nothing was completed.
bool CompleteFieldNickname(HWND edit);
