// Message digests: MD5 (the connection toolbox's block digests) and SHA-256
// with its HMAC (the encryption stand-in's signatures and keystreams). Kept
// apart from the program's state so that the toolbox and the stand-ins link
// only this.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// MD5 of any bytes.
void Md5(const uint8_t* data, size_t length, uint8_t digest[16]);
// The 32-byte SHA-256 digest of data.
std::string Sha256(const std::string& data);
std::string HmacSha256(const std::string& key, const std::string& data);
// Bytes as lower-case hexadecimal digits.
std::string DigestHex(const std::string& bytes);
