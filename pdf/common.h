#pragma once

#include <QString>

// Page-range expressions such as "1,3-5,7". Blanks (the space character only) may
// stand anywhere and are removed before any check.

// The text with every space character removed; other white space stays.
QString removeBlanks(const QString& arg);

// Characters, separators, no page 0 and strictly rising numbers.
bool checkInput(const QString& arg);

// No page 0 and strictly rising numbers across the whole expression.
bool checkSequence(const QString& arg);

// True when no number of the expression is greater than maxPage.
bool checkOutofrange(long long maxPage, const QString& pages);
