// Stored passwords, counted blocks, Base64 and MD5.
#include "commkit/session/encodings.h"
#include "core/text1252.h"

#include <cstring>
#include <random>

namespace {

// The scramble key: obfuscation only, as stored files rely on its value.
const char kScrambleKey[] = "Dv7#kQ2m!Rz9w$Lp4";
static_assert(sizeof kScrambleKey == 18, "a key of 17 characters");

bool SystemRandom(uint8_t* buffer, size_t count) {
  try {
    std::random_device source;
    for (size_t i = 0; i < count; ++i) buffer[i] = uint8_t(source());
    return true;
  } catch (...) {
    return false;
  }
}
}  // namespace
const EncodingHooks kDefaultEncodingHooks{SystemRandom};
EncodingHooks g_encodingHooks = kDefaultEncodingHooks;
namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

uint8_t Checksum(const uint8_t* data, size_t length) {
  uint32_t sum = 0;
  size_t i = 0;
  for (; i + 1 < length; i += 2) sum += uint32_t(data[i] | data[i + 1] << 8);
  if (i < length) sum += data[i];
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  while (sum >> 8) sum = (sum & 0xFF) + (sum >> 8);
  return uint8_t(~sum);
}

Block* Allocate(uint16_t length) {
  auto* block = static_cast<Block*>(BpSys().memAlloc(sizeof(Block)));
  if (!block) return nullptr;
  block->data = static_cast<uint8_t*>(BpSys().memAlloc(size_t(length) + 1));
  if (!block->data) {
    BpSys().memFree(block);
    return nullptr;
  }
  block->length = length;
  return block;
}

Block* Sealed(Block* block) {
  if (block) block->data[block->length] = Checksum(block->data, block->length);
  return block;
}


}  // namespace

void ZrtScramblePassword(uint8_t field[kPasswordField]) {
  for (int i = 0; i < kPasswordField; ++i) field[i] ^= uint8_t(kScrambleKey[i % 17] | 0x80);
}

extern "C" {

void BP_CALL PasswordToHex(const char* password, char* out) {
  if (!out) return;
  uint8_t field[kPasswordField] = {};
  for (int i = 0; password && i < kPasswordField && password[i]; ++i) field[i] = uint8_t(password[i]);
  ZrtScramblePassword(field);
  static const char kDigits[] = "0123456789ABCDEF";
  for (int i = 0; i < kPasswordField; ++i) {
    out[2 * i] = kDigits[field[i] >> 4];
    out[2 * i + 1] = kDigits[field[i] & 15];
  }
  out[2 * kPasswordField] = 0;
}

void BP_CALL PasswordFromHex(const char* text, char* out) {
  if (!out) return;
  out[0] = 0;
  // A text of fewer than 48 digits has no stored password to read.
  if (!text || std::strlen(text) < 2 * kPasswordField) return;
  uint8_t field[kPasswordField + 1] = {};
  for (int i = 0; i < kPasswordField; ++i) {
    auto digit = [](char c) { return uint8_t(c < 'A' ? c - 48 : c - 55); };
    field[i] = uint8_t(digit(text[2 * i]) << 4 | (digit(text[2 * i + 1]) & 15));
  }
  ZrtScramblePassword(field);
  field[kPasswordField] = 0;
  std::memcpy(out, field, kPasswordField + 1);
}

}  // extern "C"

Block* BlockRandom(uint16_t) {
  uint16_t length = 0;
  uint8_t draw[4];
  while (length < 64) {
    if (!g_encodingHooks.randomBytes(draw, sizeof draw)) return nullptr;
    length = uint16_t((uint32_t(draw[0]) | uint32_t(draw[1]) << 8 | uint32_t(draw[2]) << 16) % 513);
  }
  Block* block = Allocate(length);
  if (!block) return nullptr;
  for (uint16_t i = 0; i < length; ++i) {
    if (!g_encodingHooks.randomBytes(draw, 2)) {
      BlockFree(block);
      return nullptr;
    }
    block->data[i] = uint8_t((uint32_t(draw[0]) | uint32_t(draw[1]) << 8) % 255);
  }
  return Sealed(block);
}

Block* BlockFromBytes(const uint8_t* bytes, uint16_t length) {
  if (!bytes && length) return nullptr;
  Block* block = Allocate(length);
  if (block && length) std::memcpy(block->data, bytes, length);
  return Sealed(block);
}

Block* BlockConcat(const Block* a, const Block* b) {
  if (!a || !b || uint32_t(a->length) + b->length > 0xFFFF) return nullptr;
  Block* block = Allocate(uint16_t(a->length + b->length));
  if (!block) return nullptr;
  if (a->length) std::memcpy(block->data, a->data, a->length);
  if (b->length) std::memcpy(block->data + a->length, b->data, b->length);
  return Sealed(block);
}

Block* BlockNew(uint16_t length) { return Sealed(Allocate(length)); }

void BlockFree(Block* block) {
  if (!block) return;
  BpSys().memFree(block->data);
  BpSys().memFree(block);
}

uint8_t BlockCheck(const Block* block) { return block ? Checksum(block->data, block->length) : 0; }

char* BlockToBase64(const Block* block, uint16_t lineLength) {
  if (!block) return nullptr;
  size_t n = size_t(block->length) + 1;
  size_t chars = (n + 2) / 3 * 4;
  size_t breaks = lineLength ? (chars - 1) / lineLength : 0;
  auto* text = static_cast<char*>(BpSys().memAlloc(chars + breaks + 1));
  if (!text) return nullptr;
  size_t out = 0, onLine = 0;
  auto put = [&](char c) {
    if (lineLength && onLine == lineLength) {
      text[out++] = '\r';
      onLine = 0;
    }
    text[out++] = c;
    ++onLine;
  };
  const uint8_t* d = block->data;
  for (size_t i = 0; i < n; i += 3) {
    uint32_t group = uint32_t(d[i]) << 16 | (i + 1 < n ? uint32_t(d[i + 1]) << 8 : 0) | (i + 2 < n ? d[i + 2] : 0);
    put(kAlphabet[group >> 18]);
    put(kAlphabet[(group >> 12) & 63]);
    put(i + 1 < n ? kAlphabet[(group >> 6) & 63] : '=');
    put(i + 2 < n ? kAlphabet[group & 63] : '=');
  }
  text[out] = 0;
  return text;
}

Block* BlockFromBase64(const char* text, uint32_t* status) {
  uint32_t ignored;
  if (!status) status = &ignored;
  *status = kBase64NoText;
  if (!text) return nullptr;
  size_t count = 0;
  for (const char* p = text; *p; ++p) {
    char c = *p;
    if (uint8_t(c) & 0x80) return *status = kBase64Malformed, nullptr;
    if (IsSpaceChar(c) || c == '.') continue;
    if (base64val(static_cast<unsigned char>(c)) < 0 && c != '=') return *status = kBase64Malformed, nullptr;
    ++count;
  }
  if (count < 1 || count > 1000 || count % 4) return *status = kBase64Malformed, nullptr;

  uint8_t bytes[750];
  size_t length = 0;
  uint32_t group = 0;
  int inGroup = 0;
  const char* p = text;
  for (; *p; ++p) {
    if (IsSpaceChar(*p)) continue;
    if (*p == '.') break;
    if (*p == '=') {
      if (inGroup < 2) return *status = kBase64Malformed, nullptr;
      if (inGroup == 2) {
        const char* next = p + 1;
        while (IsSpaceChar(*next)) ++next;
        if (*next != '=') return *status = kBase64Malformed, nullptr;
        p = next;
      }
      ++p;
      break;
    }
    group = group << 6 | uint32_t(base64val(static_cast<unsigned char>(*p)));
    if (++inGroup == 4) {
      bytes[length++] = uint8_t(group >> 16);
      bytes[length++] = uint8_t(group >> 8);
      bytes[length++] = uint8_t(group);
      group = 0;
      inGroup = 0;
    }
  }
  // The partial group a padding ended.
  if (inGroup == 2) bytes[length++] = uint8_t(group >> 4);
  if (inGroup == 3) {
    bytes[length++] = uint8_t(group >> 10);
    bytes[length++] = uint8_t(group >> 2);
  }
  // After the data: white space, one optional ".", white space.
  while (*p && IsSpaceChar(*p)) ++p;
  if (*p == '.') ++p;
  while (*p && IsSpaceChar(*p)) ++p;
  if (*p || length < 1) return *status = kBase64Malformed, nullptr;

  uint16_t dataLength = uint16_t(length - 1);
  if (bytes[dataLength] != Checksum(bytes, dataLength)) return *status = kBase64BadCheck, nullptr;
  Block* block = BlockFromBytes(bytes, dataLength);
  if (!block) return *status = kBase64NoText, nullptr;
  *status = kBase64Ok;
  return block;
}

void BlockDigest(const Block* block, uint8_t digest[16]) {
  if (block) Md5(block->data, block->length, digest);
}

