#pragma once

#include <QString>

// Page-range expressions such as "1,3-5,7". Blanks (the space character only) may
// stand anywhere and are removed before any check. Numbers may have any number of
// digits and leading zeros; they are compared by value and never overflow.
// Every malformed text makes a check answer false.

// The text with every space character removed; other white space stays.
QString removeBlanks(const QString& arg);

// Not empty, only the digits 0-9, "," and "-", digits at both ends, no two separators
// side by side, and then checkSequence.
bool checkInput(const QString& arg);

// No page 0 and strictly rising numbers across the whole expression.
bool checkSequence(const QString& arg);

// True when no number of the expression is greater than maxPage.
bool checkOutofrange(long long maxPage, const QString& pages);
