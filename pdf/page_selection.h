#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// Pages chosen in the page view and the page-range text they mean, both ways. The text is
// a page-range expression the range checks accept ("1,3-5,7"): pages in rising order, a
// run of two or more pages as "first-last", a single page as its number. Pages are
// always counted from 1 in file order, whatever labels the file prints on them.

// The expression of a set of pages (in any order, repeats ignored); empty for none.
QString rangeTextOfPages(QVector<int> pages);

// What a typed text selects in a file of pageCount pages.
struct PageSelectionReading
{
    // The pages, rising; empty when the text is refused or empty.
    QVector<int> pages;
    // Why the text is refused, in the words the page-selection dialog uses ("Invalid
    // input", "Page index out of max page range: 12"); empty when it is accepted.
    QString refusal;
};

// Blanks are ignored, as everywhere a range is typed. An empty text selects nothing and is
// not refused. The shape and order check comes before the page-count check, so a text that
// is both malformed and too large is refused as malformed.
PageSelectionReading readPageSelection(const QString& text, int pageCount);

// The labels a file prints on its pages (its page-label number tree), one per page, from
// the tool's JSON answer to pageLabelsQueryCommand. Empty when the file has no labels or
// the answer cannot be read; a page before the first labelled range gets an empty label.
QStringList pageLabelsFromJson(const QByteArray& json, int pageCount);

// The caption under a page's picture: its number, and its label when the file has one that
// differs from the number ("4 (iv)").
QString pageCaption(int page, const QStringList& labels);
