// The stored printer margins and the page set-up dialog's units: the setting
// holds twips, the dialog thousandths of an inch or hundredths of a
// millimetre.
#pragma once
#include <string>

namespace printmargins {

// Left, right, top and bottom margins in twips from the setting's text;
// false unless it holds exactly four whole numbers, none negative.
bool Parse(const char* text, int margins[4]);
std::string Format(const int margins[4]);

// A margin as the dialog shows it, to the nearest unit.
int ToDialog(int twips, bool metric);
// The margin the dialog gave back, to the nearest twip; a value the user left
// as it was shown keeps the twips it came from, so OK without a change
// stores the same numbers again.
int FromDialog(int value, int twipsShown, bool metric);

}  // namespace printmargins
