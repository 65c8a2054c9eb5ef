#pragma once

// Inside the text unit only: the splitter's part of the unit's start-up step.

namespace text {

// Empties Fields, Separators and the saved-fields stack, frees the saved delimiters and puts
// Delimiters and KeepQuotes in their start values.
void ResetFieldSplitter();

}  // namespace text
