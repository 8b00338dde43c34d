/*
 * Checks DateFieldsToDayNumber, which reads three date fields in the order a format names and
 * returns the same day number CalendarDayNumber gives, or 0 for a bad field. Two-digit years land
 * in either century: "05" gives 2005 and "85" gives 1985. A day past the month's end is not
 * refused: 30 February 2001 comes out as 2 March.
 */
#include "browser/find_dates.h"

#include <gtest/gtest.h>

#include "msgbase/prune_rules.h"

namespace {

// Every case is written against CalendarDayNumber rather than raw numbers, so only the two
// functions agreeing is tested; 31 December 2000 must be exactly newYear2001 - 1.
TEST(DateFieldsToDayNumber, FieldOrderYearsAndValidity) {
  const long newYear2001 = CalendarDayNumber(2001, 1, 1);
  struct Case {
    const char *a, *b, *c, *format;
    long expected;
  } cases[] = {
      {"1", "1", "2001", "dd/MM/yyyy", newYear2001},
      {"1", "1", "01", "M/d/yy", newYear2001},
      {"2001", "01", "01", "yyyy-MM-dd", newYear2001},
      {"31", "12", "2000", "dd/MM/yyyy", newYear2001 - 1},  // the year before is one day less
      {"12", "31", "2000", "M/d/yyyy", newYear2001 - 1},
      {"1", "3", "05", "dd.MM.yy", CalendarDayNumber(2005, 3, 1)},
      {"1", "3", "85", "dd.MM.yy", CalendarDayNumber(1985, 3, 1)},
      {"1", "3", "1999", "dd.MM.yyyy", CalendarDayNumber(1999, 3, 1)},
      {"29", "2", "2000", "dd/MM/yyyy", CalendarDayNumber(2000, 2, 29)},
      {"30", "2", "2001", "dd/MM/yyyy", CalendarDayNumber(2001, 3, 2)},  // runs into March
      {"1", "1", "2001", "", newYear2001},                               // no format: day, month, year
      {"0", "1", "2001", "dd/MM/yyyy", 0},
      {"32", "1", "2001", "dd/MM/yyyy", 0},
      {"1", "13", "2001", "dd/MM/yyyy", 0},
      {"1", "x", "2001", "dd/MM/yyyy", 0},
      {"1", "", "2001", "dd/MM/yyyy", 0},
      {"1", "-1", "2001", "dd/MM/yyyy", 0},
      {"1", "1", "99999999999", "dd/MM/yyyy", 0},
  };
  // The failing input is streamed with each expectation, so a bad row names its own fields and
  // format.
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, DateFieldsToDayNumber(c.a, c.b, c.c, c.format))
        << c.a << " " << c.b << " " << c.c << " " << c.format;
}

}  // namespace
