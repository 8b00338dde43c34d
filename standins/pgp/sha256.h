// SHA-256 and HMAC-SHA256, enough for the stand-in's signatures and
// keystreams.
#pragma once

#include <string>

// The 32-byte digest of data.
std::string Sha256(const std::string& data);
std::string HmacSha256(const std::string& key, const std::string& data);
std::string ToHex(const std::string& bytes);
