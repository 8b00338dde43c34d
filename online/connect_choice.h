// What the Connect window offers and what its choice hands to Connect
// (portable).
#pragma once
#include <string>
#include <vector>

// Whether a service directory (its name lower-cased) is offered: never the
// local folders or a news service; a user who may not connect is offered
// only the mail systems, which connect through the desktop's mail.
bool ConnectOffersService(const std::string& name, bool mayConnect);

// The session whose description is the chosen method: descriptions[k] is
// session k + 1's ("" when it has none). 0 when none matches.
int SessionForMethod(const std::vector<std::string>& descriptions, const std::string& method);

// The services and the connection number a choice connects: one service
// with its session, several as "a;b" under "*" with session 1.
struct ConnectChoice {
  std::string pending;  // the pending service list; empty for one service
  std::string service;  // the service argument
  long number = 0;
};
ConnectChoice ChooseConnection(const std::vector<std::string>& selected, long session);
