/*
 * Turns three typed date fields into a day number. The order of the fields comes from the first
 * 'd', 'm' and 'y' of the short date format, each field must be blanks around up to nine digits,
 * and the month and day are range-checked before a short year is widened. The result is the
 * calendar number of the month's first day plus the day minus one.
 */
#include "browser/find_dates.h"

#include <cctype>
#include <cstring>

#include "msgbase/prune_rules.h"
#include "core/text1252.h"

namespace {

// A field of digits only, at most 9 of them; false otherwise.
bool FieldValue(const char* text, long* value) {
  if (!text) return false;
  while (*text == ' ') ++text;
  long v = 0;
  int digits = 0;
  for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
    // A tenth digit is refused, so the value stays within nine decimal digits and fits a long.
    if (++digits > 9) return false;
    v = v * 10 + (*text - '0');
  }
  while (*text == ' ') ++text;
  if (!digits || *text) return false;
  *value = v;
  return true;
}

}  // namespace

long DateFieldsToDayNumber(const char* first, const char* second, const char* third, const char* shortDateFormat) {
  char order[4] = "";
  int found = 0;
  for (const char* at = shortDateFormat ? shortDateFormat : ""; *at && found < 3; ++at) {
    const char c = LowerChar1252(*at);
    // Letters are compared lowercased and only their first appearance counts: "MM/dd/yyyy" gives
    // "mdy".
    if ((c == 'd' || c == 'm' || c == 'y') && !std::memchr(order, c, found)) order[found++] = c;
  }
  if (found < 3) std::memcpy(order, "dmy", sizeof order);
  const char* fields[3] = {first, second, third};
  long day = 0, month = 0, year = 0;
  for (int i = 0; i < 3; ++i) {
    long* into = order[i] == 'd' ? &day : order[i] == 'm' ? &month : &year;
    if (!FieldValue(fields[i], into)) return 0;
  }
  if (month < 1 || month > 12 || day < 1 || day > 31) return 0;
  // Year 79 becomes 2079, 80 becomes 1980, and 1999 stays as it is.
  if (year < 80)
    year += 2000;
  else if (year < 1900)
    year += 1900;
  // Adding the day to the month's first day lets 31 in February run on into March.
  return CalendarDayNumber(static_cast<int>(year), static_cast<int>(month), 1) + day - 1;
}
