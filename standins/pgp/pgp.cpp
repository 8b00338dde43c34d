// A command-line encryption program of our own for the tests, taking the
// command forms the program uses:
//   +bat -fkv                        key list on standard output
//   +bat +fo -fkxa 0xID              the key's block on standard output
//   +bat +fo -fsta -u 0xID -z PHRASE  clear-signs standard input
//   +bat +fo +armorl=0 -festa -@ FILE -u 0xID -z PHRASE  encrypts and signs
//   +bat -ka FILE                    adds the keys of a block to the ring
//   FILE +bat +fo -z PHRASE -o OUT   decrypts or checks FILE into OUT
//   +bat FILE -o OUT                 the same without a phrase
// Rings in the current directory: "pubring.pgp" holds one key a line,
// "ID BITS DATE MATERIAL USER ID"; "secring.pgp" one "ID PHRASE" a line.
// Signatures are HMAC-SHA256 of the text keyed by the signer's material;
// encryption XORs the text with SHA-256(material, 4-byte block number). The
// text is its lines joined by LF, trailing empty lines dropped. What it
// tells the user goes to standard error. Each call is logged as its
// arguments, each in brackets, to the file PELMORA_PGP_LOG names.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/digest.h"
#include "standins/shared/standin_log.h"

namespace {

struct Key {
  std::string id, bits, date, material, user;
  std::string line;
};

// Does nothing when the process has no such handle; a write that takes fewer bytes than asked is
// not retried.
void Write(DWORD which, const std::string& text) {
  HANDLE h = GetStdHandle(which);
  if (!h || h == INVALID_HANDLE_VALUE) return;
  DWORD done = 0;
  WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
}
void Console(const std::string& text) { Write(STD_ERROR_HANDLE, text); }

// Reads until ReadFile fails or reports zero bytes, which is end of input for a file or pipe; a
// missing handle gives an empty string.
std::string ReadAll(HANDLE h) {
  std::string data;
  char buffer[4096];
  DWORD got = 0;
  while (h && h != INVALID_HANDLE_VALUE && ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got)
    data.append(buffer, got);
  return data;
}

bool ReadFileText(const std::string& path, std::string* out) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  *out = ReadAll(h);
  CloseHandle(h);
  return true;
}

// With append the text goes on the end of the file; otherwise the file is replaced. Returns false
// when the file can't be opened, fewer bytes are written, or closing fails.
bool WriteFileText(const std::string& path, const std::string& text, bool append = false) {
  FILE* f = fopen(path.c_str(), append ? "ab" : "wb");
  if (!f) return false;
  bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
  return fclose(f) == 0 && ok;
}

// Splits on LF and strips trailing CRs from each line, so CRLF and LF text give the same lines. A
// final LF adds no empty line: "a\r\n\r\nb\n" gives "a", "", "b"; empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    while (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

// Joins lines[from, to) with LF after dropping trailing empty lines, with no LF at the end: "a",
// "b", "", "" gives "a\nb". Signing, encrypting and checking all use this form, so CRLF endings
// and extra blank lines at the end don't change a signature.
std::string Canonical(const std::vector<std::string>& lines, size_t from, size_t to) {
  while (to > from && lines[to - 1].empty()) --to;
  std::string text;
  for (size_t i = from; i < to; ++i) text += lines[i] + (i + 1 < to ? "\n" : "");
  return text;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

// Strips a leading 0x or 0X and uppercases, so "0xab12cd34" and "AB12CD34" compare equal; a bare
// "0x" is too short to strip and becomes "0X".
std::string BareId(std::string id) {
  if (id.size() > 2 && id[0] == '0' && (id[1] == 'x' || id[1] == 'X')) id = id.substr(2);
  return Upper(id);
}

// %n records where the user text starts, after the blanks that follow the material, so user may be
// empty. The fields are filled even when this returns false, which happens for fewer than four
// words or an ID that isn't eight characters.
bool ParseKey(const std::string& line, Key* key) {
  char id[64], bits[16], date[32], material[256];
  int used = 0;
  if (sscanf(line.c_str(), "%63s %15s %31s %255s %n", id, bits, date, material, &used) < 4 || !used) return false;
  key->id = Upper(id);
  key->bits = bits;
  key->date = date;
  key->material = material;
  key->user = line.substr(used);
  key->line = line;
  return key->id.size() == 8;
}

// A missing ring gives an empty list; lines that ParseKey rejects are skipped without notice.
std::vector<Key> PublicRing() {
  std::string text;
  std::vector<Key> keys;
  if (!ReadFileText("pubring.pgp", &text)) return keys;
  for (const std::string& line : Lines(text)) {
    Key key;
    if (ParseKey(line, &key)) keys.push_back(key);
  }
  return keys;
}

// Returns the first key whose ID equals BareId(id), so a later duplicate ID in the ring is never
// found. The pointer points into ring and stays valid only while ring is unchanged.
const Key* FindKey(const std::vector<Key>& ring, const std::string& id) {
  for (const Key& k : ring)
    if (k.id == BareId(id)) return &k;
  return nullptr;
}

// Whether the secret ring holds the key with this phrase.
bool SecretUnlocks(const std::string& id, const std::string& phrase) {
  std::string text;
  if (!ReadFileText("secring.pgp", &text)) return false;
  for (const std::string& line : Lines(text)) {
    // The ID runs to the first blank and the phrase is all the rest, compared exactly; lines with
    // no blank are skipped.
    size_t blank = line.find(' ');
    if (blank == std::string::npos) continue;
    if (Upper(line.substr(0, blank)) == BareId(id) && line.substr(blank + 1) == phrase) return true;
  }
  return false;
}

// Like SecretUnlocks without the phrase. A line with no blank is taken whole as the ID, so it
// makes this true even though SecretUnlocks never matches it.
bool HoldsSecret(const std::string& id) {
  std::string text;
  if (!ReadFileText("secring.pgp", &text)) return false;
  for (const std::string& line : Lines(text))
    if (Upper(line.substr(0, line.find(' '))) == BareId(id)) return true;
  return false;
}

// Concatenates SHA-256 of the material followed by a big-endian 4-byte counter 0, 1, 2, ... and
// then cuts to size. For example, 40 bytes take blocks 0 and 1 (64 bytes) and keep the first 40.
std::string Keystream(const std::string& material, size_t size) {
  std::string stream;
  for (uint32_t block = 0; stream.size() < size; ++block) {
    std::string counter;
    for (int s = 24; s >= 0; s -= 8) counter += static_cast<char>((block >> s) & 0xff);
    stream += Sha256(material + counter);
  }
  stream.resize(size);
  return stream;
}

// XOR with the same keystream is its own inverse, so one call encrypts in Encrypt and decrypts in
// Decode.
std::string Xor(const std::string& text, const std::string& material) {
  std::string stream = Keystream(material, text.size()), out = text;
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(out[i] ^ stream[i]);
  return out;
}

// Decodes two characters at a time with strtoul in base 16; an odd last character is dropped.
std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(strtoul(hex.substr(i, 2).c_str(), nullptr, 16));
  return out;
}

const char kEol[] = "\r\n";

// Writes a BEGIN line, a Version header, a blank line, the body, then an END line, each ending
// CRLF. Decode finds the start of a signature's ID and HMAC lines by that blank line.
std::string Armor(const std::string& kind, const std::string& body) {
  return "-----BEGIN PGP " + kind + "-----" + kEol + "Version: 2.6.3i" + kEol + kEol + body + "-----END PGP " +
         kind + "-----" + kEol;
}

// Cuts the DigestHex text of bytes into 64-character lines, each ending CRLF; Decode joins them
// back before FromHex.
std::string HexLines(const std::string& bytes) {
  std::string hex = DigestHex(bytes), out;
  for (size_t i = 0; i < hex.size(); i += 64) out += hex.substr(i, 64) + kEol;
  return out;
}

// WinMain fills this from the arguments; names gets every argument that is neither an option nor
// an option's value.
struct Options {
  bool filter = false, keys = false, list = false, extract = false, add = false, sign = false, encrypt = false;
  std::string user, phrase, recipients, output;
  bool hasPhrase = false;
  std::vector<std::string> names;
};

// Bits pass through atoi, so a non-numeric field lists as 0. The count reads "1 matching key
// found." for one key and uses "keys" otherwise, zero included.
int ListKeys() {
  std::vector<Key> ring = PublicRing();
  std::string out = std::string("Key ring: 'pubring.pgp'") + kEol + "Type bits/keyID    Date       User ID" + kEol;
  for (const Key& k : ring) {
    char line[600];
    snprintf(line, sizeof line, "pub  %4d/%s %s %s%s", atoi(k.bits.c_str()), k.id.c_str(), k.date.c_str(),
             k.user.c_str(), kEol);
    out += line;
  }
  char count[64];
  snprintf(count, sizeof count, "%u matching key%s found.%s", static_cast<unsigned>(ring.size()),
           ring.size() == 1 ? "" : "s", kEol);
  Write(STD_OUTPUT_HANDLE, out + count);
  return 0;
}

// Only the first name is looked up. The block carries the ring line verbatim, which AddKeys can
// parse back.
int ExtractKey(const Options& o) {
  std::vector<Key> ring = PublicRing();
  const Key* k = o.names.empty() ? nullptr : FindKey(ring, o.names[0]);
  if (!k) {
    Console("Key not found in key ring 'pubring.pgp'.\r\nError: no key extracted.\r\n");
    return 1;
  }
  Write(STD_OUTPUT_HANDLE, Armor("PUBLIC KEY BLOCK", k->line + kEol));
  Console("Extracting from key ring: 'pubring.pgp', userid \"" + o.names[0] + "\".\r\n");
  return 0;
}

// Each key line found between BEGIN and END PUBLIC KEY BLOCK lines of the file is appended to
// pubring.pgp if its ID is new. Returns 0 whether or not any key was added.
int AddKeys(const Options& o) {
  std::string text;
  if (o.names.empty() || !ReadFileText(o.names[0], &text)) {
    Console("Error: Key file not found.\r\n");
    return 1;
  }
  std::vector<Key> ring = PublicRing();
  std::vector<std::string> lines = Lines(text);
  int added = 0;
  bool inBlock = false;
  for (const std::string& line : lines) {
    if (line.rfind("-----BEGIN PGP PUBLIC KEY BLOCK-----", 0) == 0) inBlock = true;
    else if (line.rfind("-----END PGP PUBLIC KEY BLOCK-----", 0) == 0) inBlock = false;
    Key k;
    // "Version:" is eight characters, so a Version line of four or more words would pass ParseKey;
    // skipping it keeps armour headers out of the ring. Checking against ring, which grows below,
    // also skips an ID repeated within the file.
    if (!inBlock || line.rfind("Version:", 0) == 0 || !ParseKey(line, &k) || FindKey(ring, k.id)) continue;
    WriteFileText("pubring.pgp", line + kEol, true);
    ring.push_back(k);
    Console("pub  " + k.bits + "/" + k.id + " " + k.date + " " + k.user + kEol);
    ++added;
  }
  Console(added ? "New key added to key ring 'pubring.pgp'.\r\n" : "No new keys or signatures in keyfile.\r\n");
  return 0;
}

// Produces the two lines Decode reads after the signature armour's blank line: "0x" and the ID,
// then the DigestHex text of the HMAC over text.
std::string Signature(const Key& signer, const std::string& text) {
  return "0x" + signer.id + kEol + DigestHex(HmacSha256(signer.material, text)) + kEol;
}

// The signer's key, once the phrase unlocks it.
const Key* Unlock(const std::vector<Key>& ring, const Options& o) {
  const Key* signer = FindKey(ring, o.user);
  // One message covers all three failures: no public key for -u, no -z, or no secret-ring line
  // pairing the ID with the phrase.
  if (!signer || !o.hasPhrase || !SecretUnlocks(o.user, o.phrase)) {
    Console("\aYou need a pass phrase to unlock your RSA secret key.\r\nsecret key unavailable.\r\n");
    return nullptr;
  }
  return signer;
}

int Sign(const Options& o) {
  std::vector<Key> ring = PublicRing();
  // Standard input is read whole before the key is unlocked.
  std::vector<std::string> lines = Lines(ReadAll(GetStdHandle(STD_INPUT_HANDLE)));
  const Key* signer = Unlock(ring, o);
  if (!signer) return 1;
  // The HMAC covers the LF-joined canonical text while the output shows those lines with CRLF;
  // Decode canonicalises again, so both sides hash the same bytes.
  std::string text = Canonical(lines, 0, lines.size()), shown;
  for (const std::string& line : Lines(text)) shown += line + kEol;
  Write(STD_OUTPUT_HANDLE, std::string("-----BEGIN PGP SIGNED MESSAGE-----") + kEol + kEol + shown +
                               Armor("SIGNATURE", Signature(*signer, text)));
  Console("Clear signature file: stdout\r\n");
  return 0;
}

// Each recipient gets a full copy of the text XORed with its own material, so any one of them can
// decrypt. Output is written only after every recipient is found, so one unknown ID fails the call
// with nothing on standard output.
int Encrypt(const Options& o) {
  std::vector<Key> ring = PublicRing();
  std::vector<std::string> lines = Lines(ReadAll(GetStdHandle(STD_INPUT_HANDLE)));
  std::string ids;
  if (!ReadFileText(o.recipients, &ids)) {
    Console("Error: recipients file not found.\r\n");
    return 1;
  }
  const Key* signer = Unlock(ring, o);
  if (!signer) return 1;
  std::string text = Canonical(lines, 0, lines.size()), body;
  // The recipients file holds one ID per line, with or without 0x; empty lines are skipped.
  for (const std::string& id : Lines(ids)) {
    if (id.empty()) continue;
    const Key* k = FindKey(ring, id);
    if (!k) {
      Console("\aKey matching userid '" + id + "' not found in file 'pubring.pgp'.\r\nError: encryption failed.\r\n");
      return 1;
    }
    body += "Recipient: 0x" + k->id + kEol + HexLines(Xor(text, k->material));
  }
  body += "Signer: " + Signature(*signer, text);
  Write(STD_OUTPUT_HANDLE, Armor("MESSAGE", body));
  Console("Ciphertext file: stdout\r\n");
  return 0;
}

// Compares the DigestHex text of the recomputed HMAC with the given line as exact strings. It only
// reports on standard error, so Decode's exit code doesn't depend on the outcome.
void CheckSignature(const std::vector<Key>& ring, const std::string& id, const std::string& hmac,
                    const std::string& text) {
  const Key* k = FindKey(ring, id);
  if (!k)
    Console("Key matching expected Key ID " + BareId(id) + " not found in file 'pubring.pgp'.\r\n");
  else if (DigestHex(HmacSha256(k->material, text)) == hmac)
    Console("Good signature from user \"" + k->user + "\".\r\n");
  else
    Console("WARNING: Bad signature, doesn't match file contents!\r\n");
}

// Handles the first clear-signed or encrypted block in the file and ignores anything before it.
int Decode(const Options& o) {
  std::string input;
  if (o.names.empty() || !ReadFileText(o.names[0], &input)) {
    Console("\aError: File not found.\r\n");
    return 1;
  }
  std::vector<Key> ring = PublicRing();
  std::vector<std::string> lines = Lines(input);
  std::string plain;
  bool found = false;
  for (size_t i = 0; i < lines.size() && !found; ++i) {
    if (lines[i].rfind("-----BEGIN PGP SIGNED MESSAGE-----", 0) == 0) {
      size_t from = i + 1;
      while (from < lines.size() && !lines[from].empty()) ++from;  // armour headers
      size_t end = from;
      while (end < lines.size() && lines[end].rfind("-----BEGIN PGP SIGNATURE-----", 0) != 0) ++end;
      size_t at = end + 1;
      while (at < lines.size() && !lines[at].empty()) ++at;
      // A missing signature block or missing ID and HMAC lines leaves found false, so the file is
      // reported as not a PGP file.
      if (end >= lines.size() || at + 2 >= lines.size()) break;
      plain = Canonical(lines, from + 1, end);
      CheckSignature(ring, lines[at + 1], lines[at + 2], plain);
      found = true;
    } else if (lines[i].rfind("-----BEGIN PGP MESSAGE-----", 0) == 0) {
      std::string id, hex, signer, hmac;
      bool mine = false, any = false;
      size_t at = i + 1;
      for (; at < lines.size() && lines[at].rfind("-----END PGP MESSAGE-----", 0) != 0; ++at) {
        const std::string& line = lines[at];
        if (line.rfind("Recipient: ", 0) == 0) {
          // Only the first recipient whose secret is held is taken, and its hex lines run until
          // the next Recipient or Signer line. The Version header and blank line before any
          // Recipient are skipped because mine starts false.
          mine = HoldsSecret(line.substr(11)) && !any;
          if (mine) id = line.substr(11), any = true;
        } else if (line.rfind("Signer: ", 0) == 0 && at + 1 < lines.size()) {
          signer = line.substr(8);
          // The HMAC line is consumed here so it is never collected as hex.
          hmac = lines[++at];
          mine = false;
        } else if (mine) {
          hex += line;
        }
      }
      if (!any) {
        Console("\aError: You do not have the secret key needed to decrypt this file.\r\n");
        return 1;
      }
      // The phrase must unlock the chosen recipient's ID; -u plays no part in decoding.
      if (!o.hasPhrase || !SecretUnlocks(id, o.phrase)) {
        Console("\aYou need a pass phrase to unlock your RSA secret key.\r\nsecret key unavailable.\r\n");
        return 1;
      }
      const Key* k = FindKey(ring, id);
      if (!k) {
        Console("\aError: the key " + BareId(id) + " is not in 'pubring.pgp'.\r\n");
        return 1;
      }
      plain = Xor(FromHex(hex), k->material);
      if (!signer.empty()) CheckSignature(ring, signer, hmac, plain);
      found = true;
    }
  }
  if (!found) {
    Console("\aError: File '" + o.names[0] + "' is not a PGP file.\r\n");
    return 1;
  }
  std::string text;
  // Every line of the plain text, the last included, gets CRLF; empty plain text gives empty
  // output.
  for (const std::string& line : Lines(plain)) text += line + kEol;
  if (o.output.empty()) {
    Write(STD_OUTPUT_HANDLE, text);
  } else if (!WriteFileText(o.output, text)) {
    Console("\aError: cannot write '" + o.output + "'.\r\n");
    return 1;
  }
  Console("Plaintext filename: " + (o.output.empty() ? std::string("stdout") : o.output) + kEol);
  return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  int argc = __argc;
  char** argv = __argv;
  std::string logged;
  // For example, the arguments +bat and -kv are logged as "[+bat] [-kv]".
  for (int i = 1; i < argc; ++i) logged += std::string(i > 1 ? " [" : "[") + argv[i] + "]";
  StandinLog("PELMORA_PGP_LOG", "%s", logged.c_str());
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // An option given last with no value leaves its field unchanged; -z still sets hasPhrase,
    // which yields an empty phrase.
    auto next = [&](std::string* into) {
      if (i + 1 < argc) *into = argv[++i];
    };
    if (a == "-u") next(&o.user);
    else if (a == "-z") next(&o.phrase), o.hasPhrase = true;
    else if (a == "-@") next(&o.recipients);
    else if (a == "-o") next(&o.output);
    else if (a[0] == '+') continue;  // batch mode, filter output, armour lines
    else if (a[0] == '-' && a.size() > 1) {
      // Letters may be packed together. v, x and a count only after a k in this or an earlier
      // argument, and a is ignored once x is seen, so -fkxa extracts, while -fsta and -festa,
      // which have no k, leave add unset.
      for (char c : a.substr(1)) {
        if (c == 'f') o.filter = true;
        else if (c == 'k') o.keys = true;
        else if (c == 'v' && o.keys) o.list = true;
        else if (c == 'x' && o.keys) o.extract = true;
        else if (c == 'a' && o.keys && !o.extract) o.add = true;
        else if (c == 's') o.sign = true;
        else if (c == 'e') o.encrypt = true;
      }
    } else o.names.push_back(a);
  }
  // The first match wins: -festa sets both encrypt and sign, so Encrypt runs. With no mode letters
  // the call decodes names[0].
  if (o.list) return ListKeys();
  if (o.extract) return ExtractKey(o);
  if (o.add) return AddKeys(o);
  if (o.encrypt) return Encrypt(o);
  if (o.sign) return Sign(o);
  return Decode(o);
}
