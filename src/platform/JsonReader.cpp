/*
 * Parses JSON text with simdjson's DOM parser into a JsonDocument whose root element points into
 * that document's buffers. read() skips a three-byte leading marker and any whitespace, rejects
 * blank text and anything that is not an object or an array, and then parses with a per-thread
 * parser into a document that may come from a one-slot spare. The Json helpers look up members,
 * render numbers as text, and convert elements recursively into QVariant maps, lists and scalars.
 */
#include "platform/JsonReader.h"

#include "platform/JsonValue.h"

#include <QVariantList>
#include <QVariantMap>
#include <array>
#include <atomic>
#include <cmath>

namespace {

using namespace simdjson;

// Parsers keep their buffers between documents; one per thread, since replies are
// decoded on pool threads too. A parser grown by a very large text is dropped.
constexpr size_t KeptParserCapacity = 4 * 1024 * 1024;

dom::parser& threadParser()
{
    thread_local std::unique_ptr<dom::parser> parser;
    // A parser is made on a thread's first use and replaced once a large text has grown it past 4
    // MiB; it starts at 64 KiB with the depth limit set. The allocation result is ignored, and a
    // failure shows up instead as an error from the parse.
    if (!parser || parser->capacity() > KeptParserCapacity) {
        parser = std::make_unique<dom::parser>();
        // Sets the depth limit, which later growth keeps.
        const error_code allocated = parser->allocate(64 * 1024, JsonReader::MaxDepth);
        Q_UNUSED(allocated);
    }
    return *parser;
}

// Only JSON's four whitespace characters are skipped; anything else counts as the first character
// of the text.
bool isJsonSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

QString errorText(error_code code)
{
    // Error codes are grouped into short texts, and any code not listed becomes "malformed JSON".
    switch (code) {
    case DEPTH_ERROR:
        return QStringLiteral("nesting too deep");
    case UTF8_ERROR:
        return QStringLiteral("invalid UTF-8");
    case NUMBER_ERROR:
        return QStringLiteral("bad number");
    case STRING_ERROR:
    case UNCLOSED_STRING:
    case UNESCAPED_CHARS:
        return QStringLiteral("bad string");
    case T_ATOM_ERROR:
    case F_ATOM_ERROR:
    case N_ATOM_ERROR:
        return QStringLiteral("unknown literal");
    case CAPACITY:
    case MEMALLOC:
        return QStringLiteral("text too large");
    default:
        return QStringLiteral("malformed JSON");
    }
}

} // namespace

// The buffers of the last document that went away wait for the next one: a large
// reply then needs no large allocation (which also sets the allocator sorting its
// small free blocks). Only documents up to KeptDocumentCapacity wait.
constexpr size_t KeptDocumentCapacity = 1024 * 1024;
// A one-slot cache shared between threads: each exchange passes ownership, so one document never
// sits in two places.
std::atomic<dom::document*> spareDocument{nullptr};

struct JsonDocument::Private {
    std::unique_ptr<dom::document> document;
    dom::element root;

    Private() : document(spareDocument.exchange(nullptr))
    {
        if (!document)
            document = std::make_unique<dom::document>();
    }
    ~Private()
    {
        // Documents up to 1 MiB take the slot, and whatever spare the exchange returns is deleted;
        // a larger document is freed by its unique_ptr.
        if (document->capacity() <= KeptDocumentCapacity)
            delete spareDocument.exchange(document.release());
    }
};

JsonDocument::JsonDocument() : d(new Private) {}
JsonDocument::~JsonDocument() = default;

const JsonValue& JsonDocument::root() const { return d->root; }

struct JsonDocumentMaker {
    static JsonReader::Result read(const QByteArray& text)
    {
        using JsonReader::Outcome;
        const char* begin = text.constData();
        const char* end = begin + text.size();
        if (end - begin >= 3 && memcmp(begin, "\xEF\xBB\xBF", 3) == 0)
            begin += 3;
        const char* first = begin;
        while (first < end && isJsonSpace(*first))
            ++first;
        if (first == end)
            return {Outcome::Blank, nullptr, {}};
        // Like the platform's reader without fragments: the text is an object or an array.
        if (*first != '{' && *first != '[')
            return {Outcome::Invalid, nullptr, QStringLiteral("expected an object or an array")};

        // The document is created before parsing so that the parse reuses its buffers, and root
        // points into it for as long as the shared pointer lives.
        std::shared_ptr<JsonDocument> doc(new JsonDocument);
        dom::element root;
        const error_code error =
            threadParser().parse_into_document(*doc->d->document, begin, size_t(end - begin)).get(root);
        if (error != SUCCESS)
            return {Outcome::Invalid, nullptr, errorText(error)};
        doc->d->root = root;
        return {Outcome::Document, std::move(doc), {}};
    }
};

namespace JsonReader {

Result read(const QByteArray& text) { return JsonDocumentMaker::read(text); }

QVariant toVariant(const JsonDocument& document) { return Json::toVariant(document.root()); }

QVariant parse(const QByteArray& text, QString* error)
{
    const Result result = read(text);
    if (result.outcome == Outcome::Document)
        return Json::toVariant(result.document->root());
    if (error)
        *error = result.outcome == Outcome::Blank ? QStringLiteral("expected an object or an array") : result.error;
    return {};
}

} // namespace JsonReader

namespace Json {

std::optional<JsonValue> member(const JsonValue& object, std::string_view key)
{
    dom::object members;
    if (object.get_object().get(members) != SUCCESS)
        return std::nullopt;
    std::optional<JsonValue> found;
    // The scan is linear and does not stop at the first match, so with a duplicated key the last
    // one wins: {"a":1,"a":2} gives 2. A value that is not an object gives nullopt.
    for (const dom::key_value_pair& field : members)
        if (field.key == key)
            found = field.value;
    return found;
}

std::optional<JsonValue> member(const std::optional<JsonValue>& object, std::string_view key)
{
    return object ? member(*object, key) : std::nullopt;
}

namespace {

template <class T>
T scalar(const JsonValue& v)
{
    T out{};
    // A value of the wrong type gives a value-initialised T, such as 0 or false, instead of an
    // error.
    return v.get<T>().get(out) == SUCCESS ? out : T{};
}

QString realText(double d)
{
    // Integral values below 1e15 are printed without a decimal point, so 3.0 gives "3", while 1e15
    // falls through to 'g' with 15 digits and gives "1e+15".
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(static_cast<qint64>(d));
    return QString::number(d, 'g', 15); // "2.5", "0.1"
}

} // namespace

// The digits of 0 to 999, three to a number ("000", "001", ...).
constexpr int SharedIntegers = 1000;
constexpr auto SharedDigits = [] {
    std::array<char16_t, 3 * SharedIntegers> a{};
    for (int i = 0; i < SharedIntegers; ++i) {
        a[size_t(3 * i)] = char16_t(u'0' + i / 100);
        a[size_t(3 * i + 1)] = char16_t(u'0' + i / 10 % 10);
        a[size_t(3 * i + 2)] = char16_t(u'0' + i % 10);
    }
    return a;
}();

QString integerText(int64_t n)
{
    // Negative numbers and numbers from 1000 up are formatted normally.
    if (n < 0 || n >= SharedIntegers)
        return QString::number(n);
    // Raw texts over static digits: no allocation, and copies count no references.
    const qsizetype length = n < 10 ? 1 : n < 100 ? 2 : 3;
    // For example, n = 42 gives length 2 and end = data + 129, which is the end of "042", so the
    // text covers its last two characters, "42".
    const char16_t* end = SharedDigits.data() + 3 * n + 3;
    return QString::fromRawData(reinterpret_cast<const QChar*>(end - length), length);
}

QString numberText(const JsonValue& v)
{
    // A bool gives "1" or "0"; strings, null, objects and arrays give a null QString.
    switch (v.type()) {
    case Type::INT64: {
        const int64_t n = scalar<int64_t>(v);
        return integerText(n);
    }
    case Type::UINT64: {
        // Beyond the signed range the platform's reader gives a real.
        const uint64_t n = scalar<uint64_t>(v);
        return realText(double(n));
    }
    case Type::DOUBLE: {
        const double d = scalar<double>(v);
        return realText(d);
    }
    case Type::BOOL: {
        const bool b = scalar<bool>(v);
        return b ? QStringLiteral("1") : QStringLiteral("0");
    }
    default:
        return QString();
    }
}

QVariant toVariant(const JsonValue& v)
{
    switch (v.type()) {
    case Type::OBJECT: {
        QVariantMap map;
        // The elements go into a QVariantMap, which orders keys and lets a later duplicate key
        // overwrite an earlier one.
        for (const dom::key_value_pair& field : dom::object(v))
            map.insert(QString::fromUtf8(field.key.data(), qsizetype(field.key.size())), toVariant(field.value));
        return map;
    }
    case Type::ARRAY: {
        const dom::array elements(v);
        QVariantList list;
        list.reserve(qsizetype(elements.size()));
        for (const dom::element element : elements)
            list.append(toVariant(element));
        return list;
    }
    case Type::STRING:
        return string(v);
    case Type::INT64: {
        const int64_t n = scalar<int64_t>(v);
        return qlonglong(n);
    }
    case Type::UINT64: {
        const uint64_t n = scalar<uint64_t>(v);
        // Unsigned values beyond the signed range become doubles, matching numberText.
        return double(n);
    }
    case Type::DOUBLE: {
        const double d = scalar<double>(v);
        return d;
    }
    case Type::BOOL: {
        const bool b = scalar<bool>(v);
        return b;
    }
    case Type::NULL_VALUE:
        // JSON null becomes a QVariant holding nullptr, which is distinct from the empty QVariant
        // returned below.
        return QVariant::fromValue(nullptr);
    }
    return {};
}

} // namespace Json
