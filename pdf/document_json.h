#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

// Reads the tool's JSON form of a whole document (version 2, {"qpdf": [header, objects]})
// piece by piece, so that a document of any size is never held in memory at once. The
// header's bytes are handed over once; then every member of the objects dictionary as
// its key (as written, without the quotes: "obj:12 0 R", "trailer") and the bytes of its
// value. False, with the reason, when the text is not such a document or cannot be read;
// what was handed over before that point is then of no use.
using DocumentJsonHeader = std::function<void(const QByteArray& header)>;
using DocumentJsonObject = std::function<void(const QByteArray& key, const QByteArray& value)>;
// A number that is not JSON ("612." or "+1.0", as some writers put reals and the tool
// passes them on) fails the scan too, with unreadableByTool set: the tool cannot read such
// a text back, so no run from it can succeed.
bool scanDocumentJson(QIODevice& device, const DocumentJsonHeader& onHeader,
                      const DocumentJsonObject& onObject, QString* error,
                      bool* unreadableByTool = nullptr);
