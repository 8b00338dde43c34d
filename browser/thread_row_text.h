// What a thread record shows in the thread list and the information bar.
// Both fields of a record are read with their lengths: a full author (25
// characters) or subject (100) has no terminator in the file, and shows
// whole. Portable.
#pragma once
#include <cstddef>

#include "msgbase/records.h"

// Room for a shown author ("To:" and 25 characters) and a shown subject.
constexpr size_t kShownAuthorSize = 3 + sizeof(ThreadRecord::author) + 1;
constexpr size_t kShownSubjectSize = sizeof(ThreadRecord::subject) + 1;

// How a folder writes its authors' underscores.
struct AuthorShowRules {
  bool asStored = false;          // a Dravenet library shows names as stored
  bool blanksEverywhere = false;  // every "_" is a blank
  bool blanksAfterAt = false;     // news: only those after the "@"
  // News: the Dravenet service's mail domain, at which a numeric member id
  // "digits.digits" shows as "digits,digits" (empty: none).
  const char* dravenetDomain = "";
};
// The rules of the folder: every underscore a blank in mail folders and the
// dvn, caucus, msmail and ccmail services; after the "@" in news folders;
// none in a library folder.
AuthorShowRules AuthorRulesOf(const char* folderName, bool library, bool mail, bool news);

// Underscores in a name shown as blanks by the rules (the thread list's
// and the information bar's); in news, a Dravenet member's numeric address
// shown as the member id.
void ShowUnderscores(char* name, const AuthorShowRules& rules);

// A scrambled folder's record turned back: every byte of both fields has
// its halves swapped.
void UnscrambleThreadRecord(ThreadRecord* record);

// The author as shown: "To:" before a name stored with a leading "!" (mail
// the user sent), underscores by the rules, and also everywhere when the
// name holds a capital letter. Cut to the buffer.
void ShownAuthor(const ThreadRecord& record, const AuthorShowRules& rules, char* out, size_t size);
// The subject, all of its up to 100 characters; cut to the buffer.
void ShownSubject(const ThreadRecord& record, char* out, size_t size);
