// The stored printer margins and the page set-up dialog's units: the setting
// holds twips, the dialog thousandths of an inch or hundredths of a
// millimetre.
#pragma once
#include <string>
#include <vector>

namespace printmargins {

// Left, right, top and bottom margins in twips from the setting's text;
// false unless it holds exactly four whole numbers, none negative.
bool Parse(const char* text, int margins[4]);
std::string Format(const int margins[4]);

// A margin as the dialog shows it (the whole units it holds).
int ToDialog(int twips, bool metric);
// The margin the dialog gave back (the whole twips it holds); a value the user left
// as it was shown keeps the twips it came from, so OK without a change
// stores the same numbers again.
int FromDialog(int value, int twipsShown, bool metric);

// A printed header label: its width and the tabs that follow it.
struct HeaderLabel {
  int width;
  int tabs;
};
// The labels whose values a printed header lines up, and the tabs the header
// puts after each: three when the colon stands before the fifth character,
// two before the seventh, else one.
extern const char* const kAlignedLabels[8];
int TabsAfter(const char* label);
// The spacing of tab stops that brings every label's value to the third stop,
// a little more than the least that serves; 0 when no spacing serves them
// all or a width is unknown.
int HeaderTabStep(const std::vector<HeaderLabel>& labels);

}  // namespace printmargins
