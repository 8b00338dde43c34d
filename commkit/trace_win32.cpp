// The trace log: each call appends one record to a text file and closes it,
// so the file is whole even when the process dies.
#include "internal.h"

#include <ctype.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <string>

namespace {
// A null or empty name falls back to zrtdebug.log; OPEN_ALWAYS creates the file when it is
// missing, and moving to the end makes each write an append; while the file is open, others may
// read it but not write it.
HANDLE OpenTrace(const char* file) {
  const char* name = (file && *file) ? file : "zrtdebug.log";
  HANDLE trace =
      CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (trace != INVALID_HANDLE_VALUE) SetFilePointer(trace, 0, nullptr, FILE_END);
  return trace;
}

void Put(HANDLE trace, const std::string& text) {
  DWORD put = 0;
  // A failed write is not reported; Record's result comes only from CloseHandle.
  WriteFile(trace, text.data(), DWORD(text.size()), &put, nullptr);
}

// The first vsnprintf only measures and uses up args, so the text is written from a copy; the
// length+1 size lets the terminator land in the string's own null slot; a negative length gives an
// empty string.
std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int length = vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(length > 0 ? size_t(length) : 0, '\0');
  if (length > 0) vsnprintf(text.data(), size_t(length) + 1, format, again);
  va_end(again);
  return text;
}

const char* Text(const char* text) { return text ? text : ""; }
// Puts ": " after a nonempty label, so the record reads "label: ..." or has no label at all.
const char* Separator(const char* label) { return (label && *label) ? ": " : ""; }

// Returns 0 when the file cannot be opened, otherwise CloseHandle's result.
int Record(const char* file, const std::string& text) {
  HANDLE trace = OpenTrace(file);
  if (trace == INVALID_HANDLE_VALUE) return 0;
  Put(trace, text);
  return CloseHandle(trace);
}

// Masks to 7 bits, so 0xC1 shows as 'A'; control characters show as '.'.
char Shown(uint8_t byte) {
  int c = byte & 0x7F;
  return (isalnum(c) || ispunct(c) || c == ' ') ? char(c) : '.';
}
}  // namespace

int ZRTAPI TraceEnter(const char* file, const char* module, int line, const char* function) {
  return Record(file, Format("Entering function %s, module: %s, line %d.\r\n", Text(function), Text(module), line));
}

int ZRTAPI TraceExit(const char* file, const char* module, int line, const char* function) {
  return Record(file, Format("Exiting function %s, module: %s, line %d.\r\n", Text(function), Text(module), line));
}

int ZRTAPI TraceString(const char* file, const char* module, int line, const char* label, const char* text) {
  return Record(file, Format("STRING: %s%s\"%s\", module: %s, line %d.\r\n", Text(label), Separator(label), Text(text),
                             Text(module), line));
}

int ZRTAPI TraceBinary(const char* file, const char* module, int line, const char* label, const void* data,
                       uint16_t count, int hex) {
  // Null data is treated as zero bytes.
  if (!data) count = 0;
  std::string text =
      Format("BINARY: %s%smodule: %s, line %d (%d data byte%s follow%s).\r\n\r\n", Text(label), Separator(label),
             Text(module), line, int(count), count > 1 ? "s" : "", count > 1 ? "" : "s");
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  if (hex) {
    // Sixteen bytes per row, each as "XX " (3 × 16 = 48 characters plus the null, hence 49); for
    // count 20 the rows start at 0000 and 0010, and the second holds 4 bytes, padded by %-48s so
    // the character column lines up.
    for (int row = 0; row < count; row += 16) {
      char hexPart[49] = "";
      char charPart[17] = "";
      int inRow = count - row < 16 ? count - row : 16;
      for (int i = 0; i < inRow; ++i) {
        FormatBounded(hexPart + 3 * i, sizeof hexPart - size_t(3 * i), "%2.2X ", unsigned(bytes[row + i]));
        charPart[i] = Shown(bytes[row + i]);
        // Keeps charPart terminated after every byte.
        charPart[i + 1] = 0;
      }
      text += Format("%4.4X    %-48s %-16s\r\n", unsigned(row), hexPart, charPart);
    }
  } else if (count) {
    // In non-hex mode the raw bytes are appended unchanged.
    text.append(reinterpret_cast<const char*>(bytes), count);
  }
  text += "\r\n";
  return Record(file, text);
}

int ZRTAPI TraceByte(const char* file, const char* module, int line, const char* label, uint8_t value) {
  // The signed view goes through int8_t, so 0xFF shows as signed -1 and unsigned 255.
  return Record(file, Format("BYTE: %s%schar = '%c', signed = %hd, unsigned = %hu, hex = "
                             "0x%2.2X.  Module: %s, line %d.\r\n",
                             Text(label), Separator(label), value, short(int8_t(value)), (unsigned short)value,
                             unsigned(value), Text(module), line));
}

int ZRTAPI TraceWord(const char* file, const char* module, int line, const char* label, uint16_t value) {
  return Record(file, Format("WORD: %s%ssigned = %d, unsigned = %u, hex = 0x%4.4X.  Module: "
                             "%s, line %d.\r\n",
                             Text(label), Separator(label), int(int16_t(value)), unsigned(value), unsigned(value),
                             Text(module), line));
}

int ZRTAPI TraceLong(const char* file, const char* module, int line, const char* label, int32_t value) {
  // Passing through uint32_t keeps the 32-bit pattern, so -1 shows as unsigned 4294967295 and hex
  // 0xFFFFFFFF.
  return Record(file, Format("LONG: %s%ssigned = %ld, unsigned = %lu, hex = 0x%8.8lX.  Module: "
                             "%s, line %d.\r\n",
                             Text(label), Separator(label), long(value), (unsigned long)uint32_t(value),
                             (unsigned long)uint32_t(value), Text(module), line));
}
