// Our engine's side of a service's catch-up: Quorl's "Recon" statement,
// which reports again the messages <data>point.bsc lists for each conference,
// and Dravenet's "SetHigh", which moves a forum's pointer so that later
// collections pass over what lies below it.
#pragma once
#include <string>
#include <vector>

bool IsCatchUpWord(const std::string& word);

// Carries out one catch-up statement against the service's host directory
// (with its backslash); the messages it reports go to *messages. False when
// it cannot be done.
bool AnswerCatchUp(const std::string& word, const std::vector<std::string>& args, const std::string& service,
                   const std::string& dataDir, const std::string& hostDir, std::string* messages);

// The host folder's message files (names, in order) that a collection hands
// over: those at or below the forum's pointer in pointers.lis are passed over.
std::vector<std::string> AbovePointer(const std::string& hostDir, const std::string& forum,
                                      const std::string& folderDir, const std::vector<std::string>& names);
