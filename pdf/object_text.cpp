/*
 * Converts the text of one PDF object into JSON. Names become strings that keep their slash,
 * strings become "b:" plus lowercase hex of their bytes, references become "N G R" strings, and
 * numbers are rewritten in JSON syntax. A single Reader walks the text left to right by the
 * position m_at and picks one method per object kind from the first character. Each method appends
 * to the output and leaves m_at past what it read. Only the first error reason is kept, and toJson
 * also requires nothing but white space after the object.
 */
#include "pdf/object_text.h"

#include <QRegularExpression>

#include <cctype>

namespace object_text {

namespace {

// Deeper nesting than this is not read: the tool's own objects come nowhere near it.
constexpr int maximumDepth = 200;

bool isWhite(char c)
{
    // PDF's white-space set, which includes the NUL byte.
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool isDelimiter(char c)
{
    // These characters end a name or a bare word.
    return QByteArray("()<>[]{}/%").contains(c);
}

int hexValue(char c)
{
    // Returning -1 for a non-hex character lets one call test validity and give the value.
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A JSON string literal of text that is valid UTF-8.
QByteArray jsonString(const QByteArray& text)
{
    QByteArray quoted = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20) {
            quoted += QByteArray("\\u00") + QByteArray::number(byte, 16).rightJustified(2, '0');
        } else {
            quoted += c;
        }
    }
    return quoted + '"';
}

bool isUtf8(const QByteArray& bytes)
{
    // Invalid sequences decode to replacement characters and re-encode to different bytes, so the
    // round trip differs.
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

// Reads one object at a time from the text, writing its JSON value.
class Reader
{
public:
    // Keeps a reference, not a copy: the text must outlive the Reader, as it does within toJson.
    explicit Reader(const QByteArray& text) : m_text(text) {}

    bool object(QByteArray* json, int depth, const QSet<QByteArray>& leftOut)
    {
        skipWhite();
        // Each dictionary value or array element adds one level, so the outer object plus 200
        // levels are read and the next fails.
        if (depth > maximumDepth)
            return fail(QStringLiteral("it is nested too deeply"));
        if (atEnd())
            return fail(QStringLiteral("it ends early"));
        const char c = m_text.at(m_at);
        // "<<" is tested before a lone "<", since both start with "<".
        if (startsWith("<<"))
            return dictionary(json, depth, leftOut);
        if (c == '<')
            return hexString(json);
        if (c == '(')
            return literalString(json);
        if (c == '[')
            return array(json, depth);
        if (c == '/')
            return name(json);
        // Anything else, a stray ")" or "]" included, goes to word; an empty token there fails as
        // an unknown word.
        return word(json);
    }

    // Only white space is left.
    bool atEndOfText()
    {
        skipWhite();
        return atEnd();
    }

    const QString& error() const { return m_error; }

private:
    bool atEnd() const { return m_at >= m_text.size(); }
    // Compared in place: a copy of the rest at every token would make a long text cost
    // quadratic time.
    bool startsWith(const char* start) const
    {
        const int length = int(qstrlen(start));
        return m_at + length <= m_text.size() &&
               qstrncmp(m_text.constData() + m_at, start, length) == 0;
    }

    bool fail(const QString& reason)
    {
        // Keeps the first reason: an inner failure returns false up the stack, and the outer calls
        // cannot overwrite it.
        if (m_error.isEmpty())
            m_error = reason;
        return false;
    }

    void skipWhite()
    {
        while (!atEnd() && isWhite(m_text.at(m_at)))
            ++m_at;
    }

    bool dictionary(QByteArray* json, int depth, const QSet<QByteArray>& leftOut)
    {
        m_at += 2;
        *json += '{';
        bool first = true;
        for (;;) {
            skipWhite();
            if (startsWith(">>")) {
                m_at += 2;
                break;
            }
            if (atEnd() || m_text.at(m_at) != '/')
                return fail(QStringLiteral("a dictionary key is not a name"));
            QByteArray key;
            QByteArray value;
            // Values are read with an empty leftOut, so only top-level keys are ever dropped. A
            // dropped value is still parsed, so a malformed one still fails.
            if (!name(&key) || !object(&value, depth + 1, {}))
                return false;
            // key is the quoted JSON string; without its quotes it is compared with the slash, as
            // "/Parent".
            if (leftOut.contains(key.mid(1, key.size() - 2)))
                continue;
            if (!first)
                *json += ',';
            first = false;
            *json += key + ':' + value;
        }
        skipWhite();
        // A dictionary followed by "stream" is a stream object, whose data this reader does not
        // read.
        if (startsWith("stream"))
            return fail(QStringLiteral("it is a stream"));
        *json += '}';
        return true;
    }

    bool array(QByteArray* json, int depth)
    {
        ++m_at;
        *json += '[';
        bool first = true;
        for (;;) {
            skipWhite();
            if (atEnd())
                return fail(QStringLiteral("an array ends early"));
            if (m_text.at(m_at) == ']') {
                ++m_at;
                break;
            }
            if (!first)
                *json += ',';
            first = false;
            if (!object(json, depth + 1, {}))
                return false;
        }
        *json += ']';
        return true;
    }

    bool name(QByteArray* json)
    {
        QByteArray bytes = "/";
        // "#" and two hex digits stand for one byte, so "/A#20B" reads as "/A B". A "#" without
        // two hex digits stays as it is.
        for (++m_at; !atEnd() && !isWhite(m_text.at(m_at)) && !isDelimiter(m_text.at(m_at));
             ++m_at) {
            const char c = m_text.at(m_at);
            if (c == '#' && m_at + 2 < m_text.size() && hexValue(m_text.at(m_at + 1)) >= 0 &&
                hexValue(m_text.at(m_at + 2)) >= 0) {
                bytes += char(hexValue(m_text.at(m_at + 1)) * 16 + hexValue(m_text.at(m_at + 2)));
                m_at += 2;
            } else {
                bytes += c;
            }
        }
        // The tool's JSON names are text; a name of other bytes has no form there.
        if (!isUtf8(bytes))
            return fail(QStringLiteral("a name is not UTF-8 text"));
        *json += jsonString(bytes);
        return true;
    }

    bool hexString(QByteArray* json)
    {
        QByteArray digits;
        for (++m_at; !atEnd() && m_text.at(m_at) != '>'; ++m_at) {
            const char c = m_text.at(m_at);
            // White space inside is skipped, and digits are lowercased to match the lowercase hex
            // of literal strings.
            if (hexValue(c) >= 0)
                digits += char(std::tolower(static_cast<unsigned char>(c)));
            else if (!isWhite(c))
                return fail(QStringLiteral("a hexadecimal string holds other characters"));
        }
        if (atEnd())
            return fail(QStringLiteral("a string ends early"));
        ++m_at;
        // A last digit alone stands for that digit followed by 0.
        if (digits.size() % 2 != 0)
            digits += '0';
        *json += "\"b:" + digits + '"';
        return true;
    }

    bool literalString(QByteArray* json)
    {
        QByteArray bytes;
        // open counts unescaped nested "(", so balanced pairs belong to the string: "(a(b)c)"
        // reads as the bytes a(b)c.
        int open = 0;
        for (++m_at; !atEnd(); ++m_at) {
            const char c = m_text.at(m_at);
            if (c == '\\') {
                if (!escape(&bytes))
                    return false;
                continue;
            }
            if (c == '(') {
                ++open;
            } else if (c == ')') {
                if (open == 0) {
                    ++m_at;
                    *json += "\"b:" + bytes.toHex() + '"';
                    return true;
                }
                --open;
            } else if (c == '\r') {
                // An end of line in a string reads as a line feed.
                if (m_at + 1 < m_text.size() && m_text.at(m_at + 1) == '\n')
                    ++m_at;
                bytes += '\n';
                continue;
            }
            bytes += c;
        }
        return fail(QStringLiteral("a string ends early"));
    }

    // Reads the escape at m_at (a backslash); m_at is left on its last character.
    bool escape(QByteArray* bytes)
    {
        // Moves onto the escaped character; the caller's loop then steps past it.
        if (++m_at >= m_text.size())
            return fail(QStringLiteral("a string ends early"));
        const char c = m_text.at(m_at);
        switch (c) {
        case 'n':
            *bytes += '\n';
            return true;
        case 'r':
            *bytes += '\r';
            return true;
        case 't':
            *bytes += '\t';
            return true;
        case 'b':
            *bytes += '\b';
            return true;
        case 'f':
            *bytes += '\f';
            return true;
        case '\r':
            // A backslash before an end of line joins the lines and adds nothing.
            if (m_at + 1 < m_text.size() && m_text.at(m_at + 1) == '\n')
                ++m_at;
            return true;
        case '\n':
            return true;
        default:
            break;
        }
        // Up to three octal digits: "\101" gives 65, "A"; "\777" gives 511, kept as 0xff.
        if (c >= '0' && c <= '7') {
            int value = 0;
            int digits = 0;
            for (; digits < 3 && m_at < m_text.size() && m_text.at(m_at) >= '0' &&
                   m_text.at(m_at) <= '7';
                 ++digits, ++m_at)
                value = value * 8 + (m_text.at(m_at) - '0');
            // The digit loop stops past the last digit, and the caller's ++m_at would skip one
            // more.
            --m_at;
            *bytes += char(value & 0xff);
            return true;
        }
        // Any other character stands for itself.
        *bytes += c;
        return true;
    }

    // A number, true, false, null, or a reference "12 0 R".
    bool word(QByteArray* json)
    {
        const QByteArray token = nextToken();
        if (token == "true" || token == "false" || token == "null") {
            *json += token;
            return true;
        }
        static const QRegularExpression integer(QStringLiteral("^[+-]?\\d+$"));
        static const QRegularExpression real(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
        const QString text = QString::fromLatin1(token);
        // An unsigned integer may start a reference, so two more tokens are read ahead; "12 0 R"
        // becomes "12 0 R" as a string. Otherwise m_at goes back, and "3 4" reads 3 alone.
        if (integer.match(text).hasMatch()) {
            const int after = m_at;
            const QByteArray generation = nextToken();
            const QByteArray mark = nextToken();
            if (mark == "R" && integer.match(QString::fromLatin1(generation)).hasMatch() &&
                !token.startsWith('+') && !token.startsWith('-')) {
                *json += '"' + token + ' ' + generation + " R\"";
                return true;
            }
            m_at = after;
            *json += jsonNumber(token);
            return true;
        }
        if (real.match(text).hasMatch()) {
            *json += jsonNumber(token);
            return true;
        }
        // An empty token, a lone "R" or an exponent such as "1e3" ends here.
        return fail(QStringLiteral("it holds an unknown word"));
    }

    QByteArray nextToken()
    {
        skipWhite();
        const int start = m_at;
        while (!atEnd() && !isWhite(m_text.at(m_at)) && !isDelimiter(m_text.at(m_at)))
            ++m_at;
        return m_text.mid(start, m_at - start);
    }

    // JSON has neither a "+" sign nor a point without digits on both sides: "+1.", ".5"
    // and "5." are written "1.0", "0.5" and "5.0", the same numbers.
    static QByteArray jsonNumber(QByteArray token)
    {
        // Traced: "-007.5" loses its sign, becomes "7.5", and is written "-7.5"; "-.5" becomes
        // "-0.5"; "00" becomes "0".
        if (token.startsWith('+'))
            token.remove(0, 1);
        const bool negative = token.startsWith('-');
        if (negative)
            token.remove(0, 1);
        if (token.startsWith('.'))
            token.prepend('0');
        if (token.endsWith('.'))
            token.append('0');
        // Leading zeros are not JSON either.
        while (token.size() > 1 && token.startsWith('0') && token.at(1) != '.')
            token.remove(0, 1);
        return negative ? '-' + token : token;
    }

    const QByteArray& m_text;
    int m_at = 0;
    QString m_error;
};

} // namespace

QByteArray toJson(const QByteArray& text, QString* error, const QSet<QByteArray>& leftOut)
{
    Reader reader(text);
    QByteArray json;
    // Every false return records a reason; an empty reason means the object was read but more text
    // followed.
    if (!reader.object(&json, 0, leftOut) || !reader.atEndOfText()) {
        *error = QStringLiteral("the object's text could not be read: ") +
                 (reader.error().isEmpty() ? QStringLiteral("more follows it") : reader.error());
        // On failure *error is written, so error must not be null; the result is empty.
        return {};
    }
    return json;
}

} // namespace object_text
