// What the program writes to the registry to be a mail and news client and
// the handler of its URL schemes: the values in their order. Portable; the
// Win32 side writes them.
#pragma once
#include <string>
#include <vector>

enum class RegistryRoot { LocalMachine, ClassesRoot };

struct RegistryValue {
  RegistryRoot root;
  std::string key;
  std::string name;  // empty: the key's default value
  bool binary;       // REG_BINARY, else a string
  std::string data;
};

// The words a handler starts the program with: the user's name, with "/N"
// when the user works with settings set N. Never the password: the keys are
// readable by every user of the machine; the program asks for it at start.
std::string LoginWords(const char* userName, int settingsSet);

// The program's path as a command names it: in double quotes.
std::string QuotedProgramPath(const char* modulePath);

// One URL scheme key: its description, "EditFlags", "URL Protocol", the
// icon and the open command "<path> <words> /<switch>=%1".
std::vector<RegistryValue> RegisterScheme(RegistryRoot root, const std::string& key, const std::string& description,
                                        const std::string& quotedPath, const std::string& switchWord,
                                        const std::string& loginWords);

// Written at every interactive start: the schemes under the client keys,
// the program's own "pl" scheme, the client commands and names.
std::vector<RegistryValue> ClientRegistrations(const std::string& product, const std::string& quotedPath,
                                               const std::string& loginWords);
// Written when the user makes the program the default mail and news client.
std::vector<RegistryValue> DefaultClientRegistrations(const std::string& product, const std::string& quotedPath,
                                                      const std::string& loginWords);

// Whether to ask: both client defaults already naming the product need no question.
bool DefaultClientQuestionNeeded(const std::string& mailDefault, const std::string& newsDefault,
                                 const std::string& product);
