// Saving a document over its file with a backup of the old one. Portable: the
// file calls come from the safe rewrite's hooks table.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "core/safe_write.h"

namespace wrxdoc {

// The backup of `name`: its extension (a '.' among the last four characters,
// not before a '\' or '/') replaced by ".BU", or ".BU" appended.
std::string BackupName(const std::string& name);

// Writes `name` anew through `temp`. When `name` exists its bytes are copied
// to `backup` first (through a temporary of its own); the new file then
// replaces the old in one move, so at every moment `name` holds the old
// document or the new one, whole. False leaves `name` as it was and no
// temporary behind.
bool WriteWithBackup(const std::string& name, const std::string& temp, const std::string& backup,
                     const std::function<bool(FILE*)>& write, const SafeWriteHooks& hooks);

// Writes a native document's bytes through `put`: the text section (the
// lines and the marker line, `textSize` bytes) first, then the formatting
// section. Gives 0 when every byte went, else the error code of the part
// that failed: 31 for the text, 126 for the formatting section.
int WriteNativeDocument(const std::function<bool(const uint8_t*, size_t)>& put, const uint8_t* bytes,
                        size_t textSize, size_t size);

}  // namespace wrxdoc
