#pragma once

class QComboBox;

// Type-a-letter selection for a drop-down: a key that types one letter picks the next choice
// starting with it (ignoring case), wrapping round; a letter no choice starts with is ignored.
// With the list open the highlight moves and the field changes only when the user confirms
// the line; with it closed a plain drop-down selects the choice at once (as a click would),
// while an editable one keeps taking typed text.
void enable_letter_picker(QComboBox* box);
