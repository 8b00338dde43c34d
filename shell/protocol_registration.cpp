/*
 * Builds, without touching the registry, the ordered list of values that make the program a mail
 * and news client and the handler of its URL schemes. RegisterScheme yields five values for each
 * scheme key. ClientRegistrations and DefaultClientRegistrations join several schemes with Append
 * and add the client names and commands. LoginWords and QuotedProgramPath form the pieces of every
 * open command. DefaultClientQuestionNeeded compares the current client defaults with the product
 * name.
 */
#include "shell/protocol_registration.h"

#include "core/text1252.h"

namespace {

// The empty name writes the key's default value, as a string rather than binary.
RegistryValue Text(RegistryRoot root, const std::string& key, const std::string& data) {
  return {root, key, "", false, data};
}

void Append(std::vector<RegistryValue>& out, const std::vector<RegistryValue>& more) {
  out.insert(out.end(), more.begin(), more.end());
}

std::string ClientKey(const char* kind, const std::string& product) {
  return std::string("SOFTWARE\\Clients\\") + kind + "\\" + product;
}

}  // namespace

std::string LoginWords(const char* userName, int settingsSet) {
  std::string words = userName ? userName : "";
  // A settings set of 0 or below adds nothing. For example, "ann" with set 3 gives "ann/3".
  if (settingsSet > 0) words += "/" + std::to_string(settingsSet);
  return words;
}

// A null path gives just the two quotes.
std::string QuotedProgramPath(const char* modulePath) {
  return std::string("\"") + (modulePath ? modulePath : "") + "\"";
}

std::vector<RegistryValue> RegisterScheme(RegistryRoot root, const std::string& key, const std::string& description,
                                        const std::string& quotedPath, const std::string& switchWord,
                                        const std::string& loginWords) {
  std::string icon = quotedPath;
  // The closing quote is dropped so ",1" lands inside the quotes. For example, "\"C:\\p.exe\""
  // becomes "\"C:\\p.exe,1\"".
  if (!icon.empty() && icon.back() == '"') icon.pop_back();
  icon += ",1\"";
  // The EditFlags bytes are built with an explicit length of 4, so the embedded zero bytes are
  // kept.
  return {Text(root, key, description),
          {root, key, "EditFlags", true, std::string("\x02\x00\x00\x00", 4)},
          {root, key, "URL Protocol", false, ""},
          Text(root, key + "\\DefaultIcon", icon),
          Text(root, key + "\\shell\\open\\command", quotedPath + " " + loginWords + " /" + switchWord + "=%1")};
}

std::vector<RegistryValue> ClientRegistrations(const std::string& product, const std::string& quotedPath,
                                               const std::string& loginWords) {
  const RegistryRoot hklm = RegistryRoot::LocalMachine;
  const std::string mail = ClientKey("mail", product), news = ClientKey("news", product);
  std::vector<RegistryValue> out;
  // The mail and news schemes go under the product's own client keys in HKLM. Only "pl" goes under
  // the classes root.
  Append(out,
         RegisterScheme(hklm, mail + "\\Protocols\\mailto", "URL:MailTo Protocol", quotedPath, "mailto", loginWords));
  Append(out, RegisterScheme(hklm, news + "\\Protocols\\news", "URL:News Protocol", quotedPath, "go", loginWords));
  Append(out, RegisterScheme(hklm, news + "\\Protocols\\nntp", "URL:NNTP Protocol", quotedPath, "go", loginWords));
  Append(out, RegisterScheme(hklm, news + "\\Protocols\\snews", "URL:Snews Protocol", quotedPath, "go", loginWords));
  Append(out,
         RegisterScheme(RegistryRoot::ClassesRoot, "pl", "URL:PL Messsage Link Protocol", quotedPath, "go", loginWords));
  // The client commands and names follow every scheme value, in this order.
  out.push_back(Text(hklm, mail + "\\shell\\open\\command", quotedPath + " " + loginWords + " /readmail"));
  out.push_back(Text(hklm, mail, product));
  out.push_back(Text(hklm, news + "\\shell\\open\\command", quotedPath + " " + loginWords + " /readnews"));
  out.push_back(Text(hklm, news, product));
  return out;
}

std::vector<RegistryValue> DefaultClientRegistrations(const std::string& product, const std::string& quotedPath,
                                                      const std::string& loginWords) {
  const RegistryRoot hkcr = RegistryRoot::ClassesRoot;
  // The two client keys' default values come first and name the product as the default.
  std::vector<RegistryValue> out = {Text(RegistryRoot::LocalMachine, "SOFTWARE\\Clients\\mail", product),
                                    Text(RegistryRoot::LocalMachine, "SOFTWARE\\Clients\\news", product)};
  Append(out, RegisterScheme(hkcr, "mailto", "URL:MailTo Protocol", quotedPath, "mailto", loginWords));
  Append(out, RegisterScheme(hkcr, "news", "URL:News Protocol", quotedPath, "go", loginWords));
  Append(out, RegisterScheme(hkcr, "nntp", "URL:NNTP Protocol", quotedPath, "go", loginWords));
  return out;
}

bool DefaultClientQuestionNeeded(const std::string& mailDefault, const std::string& newsDefault,
                                 const std::string& product) {
  // The question is skipped only when both defaults equal the product as SameText1252 compares
  // them.
  return !SameText1252(mailDefault, product) || !SameText1252(newsDefault, product);
}
