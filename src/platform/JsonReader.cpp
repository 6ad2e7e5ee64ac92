#include "platform/JsonReader.h"

#include <QVariantList>
#include <QVariantMap>
#include <charconv>
#include <cmath>

namespace JsonReader {

namespace {

constexpr int MaxDepth = 512;

class Reader {
public:
    Reader(const char* begin, const char* end) : p(begin), end(end) {}

    bool document(QVariant& out)
    {
        skipSpace();
        // Like the platform's reader without fragments: the text is an object or an array.
        if (p >= end || (*p != '{' && *p != '['))
            return fail("expected an object or an array");
        if (!value(out, 0))
            return false;
        skipSpace();
        if (p != end)
            return fail("text after the value");
        return true;
    }

    QString error;

private:
    const char* p;
    const char* end;

    bool fail(const char* what)
    {
        if (error.isEmpty())
            error = QString::fromLatin1(what);
        return false;
    }

    void skipSpace()
    {
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t'))
            ++p;
    }

    bool literal(const char* word, size_t n)
    {
        if (size_t(end - p) < n || memcmp(p, word, n) != 0)
            return fail("unknown literal");
        p += n;
        return true;
    }

    bool value(QVariant& out, int depth)
    {
        if (p >= end)
            return fail("unexpected end");
        switch (*p) {
        case '{':
            return object(out, depth + 1);
        case '[':
            return array(out, depth + 1);
        case '"': {
            QString s;
            if (!string(s))
                return false;
            out = std::move(s);
            return true;
        }
        case 't':
            if (!literal("true", 4))
                return false;
            out = true;
            return true;
        case 'f':
            if (!literal("false", 5))
                return false;
            out = false;
            return true;
        case 'n':
            if (!literal("null", 4))
                return false;
            out = QVariant::fromValue(nullptr);
            return true;
        default:
            return number(out);
        }
    }

    bool object(QVariant& out, int depth)
    {
        if (depth > MaxDepth)
            return fail("nesting too deep");
        ++p; // {
        QVariantMap map;
        skipSpace();
        if (p < end && *p == '}') {
            ++p;
            out = std::move(map);
            return true;
        }
        for (;;) {
            skipSpace();
            if (p >= end || *p != '"')
                return fail("expected a key");
            QString key;
            if (!string(key))
                return false;
            skipSpace();
            if (p >= end || *p != ':')
                return fail("expected ':'");
            ++p;
            skipSpace();
            QVariant v;
            if (!value(v, depth))
                return false;
            map.insert(key, std::move(v));
            skipSpace();
            if (p < end && *p == ',') {
                ++p;
                continue;
            }
            if (p < end && *p == '}') {
                ++p;
                out = std::move(map);
                return true;
            }
            return fail("expected ',' or '}'");
        }
    }

    bool array(QVariant& out, int depth)
    {
        if (depth > MaxDepth)
            return fail("nesting too deep");
        ++p; // [
        QVariantList list;
        skipSpace();
        if (p < end && *p == ']') {
            ++p;
            out = std::move(list);
            return true;
        }
        for (;;) {
            skipSpace();
            QVariant v;
            if (!value(v, depth))
                return false;
            list.append(std::move(v));
            skipSpace();
            if (p < end && *p == ',') {
                ++p;
                continue;
            }
            if (p < end && *p == ']') {
                ++p;
                out = std::move(list);
                return true;
            }
            return fail("expected ',' or ']'");
        }
    }

    static int hexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    bool hex4(char16_t& unit)
    {
        if (end - p < 4)
            return fail("short \\u escape");
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = hexValue(p[i]);
            if (h < 0)
                return fail("bad \\u escape");
            unit = char16_t(unit * 16 + h);
        }
        p += 4;
        return true;
    }

    bool string(QString& out)
    {
        ++p; // opening quote
        const char* start = p;
        // Fast path: no escapes.
        while (p < end && *p != '"' && *p != '\\') {
            if (static_cast<unsigned char>(*p) < 0x20)
                return fail("control character in a string");
            ++p;
        }
        if (p >= end)
            return fail("unterminated string");
        if (*p == '"') {
            out = QString::fromUtf8(start, p - start);
            ++p;
            return true;
        }
        QByteArray utf8(start, p - start);
        QString result;
        while (p < end && *p != '"') {
            if (static_cast<unsigned char>(*p) < 0x20)
                return fail("control character in a string");
            if (*p != '\\') {
                utf8.append(*p++);
                continue;
            }
            ++p;
            if (p >= end)
                return fail("unterminated escape");
            const char c = *p++;
            switch (c) {
            case '"': utf8.append('"'); break;
            case '\\': utf8.append('\\'); break;
            case '/': utf8.append('/'); break;
            case 'b': utf8.append('\b'); break;
            case 'f': utf8.append('\f'); break;
            case 'n': utf8.append('\n'); break;
            case 'r': utf8.append('\r'); break;
            case 't': utf8.append('\t'); break;
            case 'u': {
                char16_t unit;
                if (!hex4(unit))
                    return false;
                char32_t code = unit;
                if (QChar::isHighSurrogate(unit) && end - p >= 6 && p[0] == '\\' && p[1] == 'u') {
                    const char* save = p;
                    p += 2;
                    char16_t low;
                    if (hex4(low) && QChar::isLowSurrogate(low))
                        code = QChar::surrogateToUcs4(unit, low);
                    else
                        p = save;
                    error.clear();
                }
                if (QChar::isSurrogate(code))
                    code = QChar::ReplacementCharacter;
                utf8.append(QString::fromUcs4(&code, 1).toUtf8());
                break;
            }
            default:
                return fail("unknown escape");
            }
        }
        if (p >= end)
            return fail("unterminated string");
        ++p;
        out = QString::fromUtf8(utf8);
        return true;
    }

    bool number(QVariant& out)
    {
        const char* start = p;
        if (p < end && *p == '-')
            ++p;
        if (p >= end || !(*p >= '0' && *p <= '9'))
            return fail("unexpected character");
        if (*p == '0')
            ++p;
        else
            while (p < end && *p >= '0' && *p <= '9')
                ++p;
        bool integral = true;
        if (p < end && *p == '.') {
            integral = false;
            ++p;
            if (p >= end || !(*p >= '0' && *p <= '9'))
                return fail("bad number");
            while (p < end && *p >= '0' && *p <= '9')
                ++p;
        }
        if (p < end && (*p == 'e' || *p == 'E')) {
            integral = false;
            ++p;
            if (p < end && (*p == '+' || *p == '-'))
                ++p;
            if (p >= end || !(*p >= '0' && *p <= '9'))
                return fail("bad number");
            while (p < end && *p >= '0' && *p <= '9')
                ++p;
        }
        if (integral) {
            qlonglong v = 0;
            const auto r = std::from_chars(start, p, v);
            if (r.ec == std::errc() && r.ptr == p) {
                out = v;
                return true;
            }
        }
        double d = 0;
        const auto r = std::from_chars(start, p, d);
        if (r.ptr != p && r.ec != std::errc::result_out_of_range)
            return fail("bad number");
        out = d;
        return true;
    }
};

} // namespace

QVariant parse(const QByteArray& text, QString* error)
{
    const char* begin = text.constData();
    const char* end = begin + text.size();
    if (end - begin >= 3 && memcmp(begin, "\xEF\xBB\xBF", 3) == 0)
        begin += 3;
    Reader reader(begin, end);
    QVariant out;
    if (!reader.document(out)) {
        if (error)
            *error = reader.error;
        return {};
    }
    return out;
}

} // namespace JsonReader
