// The dates the Find dialog takes as three text fields. Portable.
#pragma once

// The day number of the date the three fields give, in the order of the
// user's short date format (the first d, m and y in it; "dmy" when it lacks
// one), or 0 when a field is not a number or the date is not valid. A
// two-digit year below 80 is 20xx, any other below 1900 is counted from
// 1900; a day past the month's end runs into the next month. Consecutive
// dates give consecutive numbers, across year ends and leap years.
long DateFieldsToDayNumber(const char* first, const char* second, const char* third, const char* shortDateFormat);
