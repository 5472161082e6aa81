#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

// The tool's text form of one object (what "--show-object" prints: PDF syntax, strings
// with their exact bytes) turned into the value form of the tool's JSON (version 2), so
// that a JSON update can give an object back unchanged. Strings go as "b:" and their bytes
// in hexadecimal: the tool's own JSON shows some strings that start with a byte-order mark
// as the text they decode to, which it reads back in other bytes, but "b:" bytes it keeps.
namespace object_text {

// The JSON value of the object in text, or an empty array with the reason when the text is
// not one object the JSON form can hold (a stream, a name whose bytes are not UTF-8).
// Members of a top-level dictionary named in leftOut are not written.
QByteArray toJson(const QByteArray& text, QString* error, const QSet<QByteArray>& leftOut = {});

} // namespace object_text
