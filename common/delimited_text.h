#pragma once
// The one rule by which the program cuts a text into items at a separator and
// joins items with it (the rule of the classic string-list "delimited text").

#include <QChar>
#include <QString>
#include <QStringList>

namespace kamora {

// Cutting, left to right: characters 1..32 at the start and between items are
// skipped; an item that begins with '"' runs to the matching closing quote
// ("" inside stands for "), the quotes are dropped, and characters right after
// the closing quote begin the next item; any other item runs up to the next
// separator or character <= 32; after an item and the spaces behind it one
// separator is consumed with the spaces behind it; two separators in a row
// enclose an empty item; a separator at the very end adds an empty last item.
QStringList CutDelimited(const QString& text, QChar separator);

// Joins with the separator; an item holding a character <= 32, a '"' or the
// separator is enclosed in quotes with its inner quotes doubled.
QString JoinDelimited(const QStringList& items, QChar separator);

// Quotes one item as JoinDelimited would (used where items are run together
// with no separator at all, as in the game signature base).
QString QuoteDelimitedItem(const QString& item, QChar separator);

}  // namespace kamora
