#pragma once

#include <QString>
#include <QVector>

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

// The pages a page-range text takes, in the order the tool takes them: a checked
// expression, or one of the texts the program writes itself in the tool's notation, where
// "z" stands for the last page ("1-z", "3-z", "z"). This reads more than the checks above
// accept: items may come in any order and a range's ends may be equal, as the tool
// allows. Empty when the text is malformed (a dash chain such as "1-2-3" included, which
// the tool refuses), a range falls, or a number is 0 or beyond pageCount; and when
// pageCount is below 1.
QVector<int> expandPageRange(const QString& text, int pageCount);

// The highest page number a page-range text of numbers, commas and dashes names; 0 when it
// names none that fits an int, or holds anything else ("z" included).
int highestPageNumber(const QString& text);

// What is wrong with a page-range text typed for a file of pageCount pages, in the words the
// page dialog and the split page show; empty when the text passes checkInput and
// checkOutofrange. fileName names the file in the text about a page past its end. Problems
// are told in the order the checks find them: the shape first, then the order, then the end.
QString pageRangeProblem(const QString& text, long long pageCount, const QString& fileName);

// Why a split into files of pagesPerFile pages cannot be made of a file of pageCount pages;
// empty when it can.
QString everyNPagesProblem(int pagesPerFile, long long pageCount, const QString& fileName);
