/*
 * Reads a document's JSON in chunks and hands out two kinds of pieces. scanDocumentJson pulls
 * chunks from the device into one Scanner. Its feed keeps a stack of open containers across chunks
 * and copies a wanted value's bytes over as many chunks as the value spans. The value is delivered
 * when its closing bracket takes the stack below the depth it opened at. finish then judges the
 * whole text.
 */
#include "pdf/document_json.h"

#include <QIODevice>

#include <vector>

namespace {

// One read is 1 << 20 = 1048576 bytes, so memory holds one chunk plus the value being copied,
// never the whole document.
constexpr qint64 chunkBytes = qint64(1) << 20;

// Follows the nesting of the JSON text byte by byte: strings (with their escapes), the
// open objects and arrays, and in objects whether a key or a value comes next. Only the
// header and the members of the objects dictionary are copied out.
class Scanner
{
public:
    Scanner(const DocumentJsonHeader& onHeader, const DocumentJsonObject& onObject)
        : m_onHeader(onHeader), m_onObject(onObject)
    {
    }

    bool feed(const char* data, int size, QString* error)
    {
        // Where the copied bytes start in this chunk: 0 when a copy runs on from the previous
        // chunk, otherwise the index of the bracket that opened it.
        int captureFrom = 0;
        for (int index = 0; index < size; ++index) {
            const char c = data[index];
            if (m_inString) {
                readStringByte(c);
                continue;
            }
            // Every byte outside strings passes the number check, so m_afterPoint sees the byte
            // after each '.', even when that byte starts the next chunk.
            if (!checkNumberByte(c, error))
                return false;
            switch (c) {
            case '"':
                m_inString = true;
                // A string is a key only in an object that awaits one, such as "obj:12 0 R" in
                // {"obj:12 0 R": ...}; only then are its bytes kept in m_keyText.
                m_stringIsKey = !m_levels.empty() && m_levels.back().type == '{' &&
                                m_levels.back().expectingKey;
                m_keyText.clear();
                break;
            case ':':
                if (!m_levels.empty())
                    m_levels.back().expectingKey = false;
                break;
            case ',':
                if (!m_levels.empty()) {
                    // After a comma an object awaits a key again, and element counts the items. In
                    // {"qpdf": [h, o]} the header is element 0 and the objects dictionary is
                    // element 1.
                    m_levels.back().expectingKey = m_levels.back().type == '{';
                    ++m_levels.back().element;
                }
                break;
            case '{':
            case '[':
                if (open(c))
                    captureFrom = index;
                break;
            case '}':
            case ']':
                if (!close(c, error))
                    return false;
                // The copy ends when this bracket takes the stack below the copied value's own
                // depth, and the closing byte is included.
                if (m_capture != Capture::None && int(m_levels.size()) < m_captureDepth) {
                    m_captured.append(data + captureFrom, index + 1 - captureFrom);
                    deliver();
                }
                break;
            default:
                break;
            }
        }
        // A copy still open at the chunk's end takes the rest of the chunk and goes on in the next
        // feed.
        if (m_capture != Capture::None)
            m_captured.append(data + captureFrom, size - captureFrom);
        return true;
    }

    bool numberFault() const { return m_numberFault; }

    bool finish(QString* error) const
    {
        if (!m_levels.empty() || m_inString) {
            *error = QStringLiteral("the document's JSON ends early");
            return false;
        }
        if (!m_sawHeader || !m_sawObjects) {
            *error = QStringLiteral("the JSON is not the tool's form of a document");
            return false;
        }
        return true;
    }

private:
    enum class Capture { None, Header, Object };

    // Outside strings a '+' or a '.' can only be part of a number, where JSON allows
    // neither a sign '+' nor a point without a digit after it.
    bool checkNumberByte(char c, QString* error)
    {
        const bool digit = c >= '0' && c <= '9';
        // For example, "612." followed by ',' fails on the ','; "612.5" passes.
        if (c == '+' || (m_afterPoint && !digit)) {
            m_numberFault = true;
            *error = QStringLiteral("the document holds a number written in a form JSON lacks");
            return false;
        }
        m_afterPoint = c == '.';
        return true;
    }

    struct Level
    {
        char type;
        bool expectingKey;
        int element;
        QByteArray key;
    };

    void readStringByte(char c)
    {
        // The backslash and the byte after it are both kept in the key, so a key comes out as
        // written, not unescaped.
        if (m_escape) {
            m_escape = false;
        } else if (c == '\\') {
            m_escape = true;
        } else if (c == '"') {
            m_inString = false;
            if (m_stringIsKey)
                m_levels.back().key = m_keyText;
            return;
        }
        if (m_stringIsKey)
            m_keyText.append(c);
    }

    // Opens a container; true when a copied value starts with it.
    bool open(char c)
    {
        const int depth = int(m_levels.size());
        bool starts = false;
        // An array under the top-level key "qpdf" marks depth 2 as the depth where the header and
        // the objects dictionary open.
        if (depth == 1 && c == '[' && m_qpdfDepth < 0 && m_levels[0].type == '{' &&
            m_levels[0].key == "qpdf") {
            m_qpdfDepth = depth + 1;
        } else if (depth == m_qpdfDepth && m_levels.back().type == '[' && c == '{' &&
                   m_capture == Capture::None) {
            // Element 0 of that array is copied once as the header. Element 1 is the objects
            // dictionary, opened at depth 3, and its members are what gets copied.
            if (m_levels.back().element == 0 && !m_sawHeader) {
                startCapture(Capture::Header, depth + 1, QByteArray());
                starts = true;
            } else if (m_levels.back().element == 1 && m_objectsDepth < 0) {
                m_objectsDepth = depth + 1;
                m_sawObjects = true;
            }
        } else if (depth == m_objectsDepth && m_levels.back().type == '{' &&
                   m_capture == Capture::None) {
            // Inside the objects dictionary, a value that opens with { or [ is copied under the
            // last key read.
            startCapture(Capture::Object, depth + 1, m_levels.back().key);
            starts = true;
        }
        m_levels.push_back({c, c == '{', 0, QByteArray()});
        return starts;
    }

    bool close(char c, QString* error)
    {
        const char expected = c == '}' ? '{' : '[';
        if (m_levels.empty() || m_levels.back().type != expected) {
            *error = QStringLiteral("the document's JSON is malformed");
            return false;
        }
        m_levels.pop_back();
        return true;
    }

    void startCapture(Capture kind, int depth, const QByteArray& key)
    {
        m_capture = kind;
        m_captureDepth = depth;
        m_capturedKey = key;
        m_captured.clear();
    }

    void deliver()
    {
        if (m_capture == Capture::Header) {
            m_sawHeader = true;
            m_onHeader(m_captured);
        } else {
            m_onObject(m_capturedKey, m_captured);
        }
        m_capture = Capture::None;
        m_captured.clear();
    }

    const DocumentJsonHeader& m_onHeader;
    const DocumentJsonObject& m_onObject;
    std::vector<Level> m_levels;
    bool m_inString = false;
    bool m_escape = false;
    bool m_stringIsKey = false;
    QByteArray m_keyText;
    int m_qpdfDepth = -1;
    int m_objectsDepth = -1;
    Capture m_capture = Capture::None;
    int m_captureDepth = -1;
    QByteArray m_capturedKey;
    QByteArray m_captured;
    bool m_sawHeader = false;
    bool m_sawObjects = false;
    bool m_afterPoint = false;
    bool m_numberFault = false;
};

} // namespace

bool scanDocumentJson(QIODevice& device, const DocumentJsonHeader& onHeader,
                      const DocumentJsonObject& onObject, QString* error, bool* unreadableByTool)
{
    Scanner scanner(onHeader, onObject);
    // It is reset first, so it ends up true only when feed failed on a number.
    if (unreadableByTool)
        *unreadableByTool = false;
    QByteArray chunk;
    for (;;) {
        chunk = device.read(chunkBytes);
        if (chunk.isEmpty())
            break;
        if (!scanner.feed(chunk.constData(), chunk.size(), error)) {
            if (unreadableByTool)
                *unreadableByTool = scanner.numberFault();
            return false;
        }
    }
    // An empty read while bytes remain, or before the end of a random-access device, counts as a
    // read error, not as the end of the text.
    if (device.bytesAvailable() > 0 || (!device.atEnd() && !device.isSequential())) {
        *error = QStringLiteral("the document's JSON could not be read: ") + device.errorString();
        return false;
    }
    return scanner.finish(error);
}
