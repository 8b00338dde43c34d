// Our engine's side of a Dravenet forum's file libraries. A forum's library
// n lies in H libs\<forum>\L<n>\: its files and list.fil, one entry a line
// ("<file> <size> <description>"); the library's name comes from the forum's
// H info\<forum>.nam under "Libraries Available".
//   NewSearchLibrary, UpdateLibrary       each entry of each library reported as message
//     "n", forum, [""], libraries          <entry number> of the folder "<forum>/L<n>_<name>"
//                                          (the search dialog's form has an empty line
//                                          before the libraries)
//   LibraryDownload "n", folder, number    the entry's file into the service's "Download
//                                          Directory" and "<forum>/L<n> <number>" appended
//                                          to <data><svc>\files.ww
//   UploadFile "n", library, path, type,   the file into the library, listed in its list.fil
//     keywords, title, notice
#pragma once
#include <string>
#include <vector>

bool IsDravenetLibraryWord(const std::string& word, const std::string& service);

// Carries out one statement against the service's host directory (with its
// backslash); `ini` is the program's settings file. The messages it reports
// go to *messages. False when it cannot be done.
bool AnswerDravenetLibrary(const std::string& word, const std::vector<std::string>& args, const std::string& service,
                           const std::string& dataDir, const std::string& hostDir, const std::string& ini,
                           std::string* messages);
