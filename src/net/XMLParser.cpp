#include "net/XMLParser.h"

#include "net/Stack.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QThreadPool>
#include <QVariantList>
#include <QXmlStreamReader>

#include <map>
#include <memory>
#include <vector>

#include <unicode/ucnv.h>

namespace {

// The tree under construction. Nodes are never moved once made, so the parent
// stack can hold plain pointers while values change places between map and list.
struct Node {
    enum Kind { Dict, List, Text };
    explicit Node(Kind k) : kind(k) {}
    Kind kind;
    QString text;
    std::map<QString, std::unique_ptr<Node>> dict;
    std::vector<std::unique_ptr<Node>> list;
};

QVariant toVariant(const Node& node)
{
    switch (node.kind) {
    case Node::Text:
        return node.text;
    case Node::List: {
        QVariantList out;
        out.reserve(qsizetype(node.list.size()));
        for (const auto& item : node.list)
            out.append(toVariant(*item));
        return out;
    }
    case Node::Dict:
        break;
    }
    QVariantMap out;
    for (const auto& [key, value] : node.dict)
        out.insert(key, toVariant(*value));
    return out;
}

const QString ArraySuffix = QStringLiteral("sArray");
const QString ContentKey = QStringLiteral("content");
const QString NullText = QStringLiteral("null");
const QString DocumentTypeRefused = QStringLiteral("a document type declaration is refused");

class TreeBuilder {
public:
    explicit TreeBuilder(qint64 textBudget) : m_textBudget(textBudget) {}

    // Each returns false when the document goes over a cap.
    bool startElement(const QString& name, const QXmlStreamAttributes& attributes)
    {
        if (++m_depth > XMLParser::MaxDepth)
            return fail(QStringLiteral("elements nested too deeply"));

        auto node = std::make_unique<Node>(Node::Dict);
        for (const QXmlStreamAttribute& a : attributes) {
            if (!spend(a.qualifiedName().size() + a.value().size()))
                return false;
            if (a.value() == NullText)
                continue;
            auto value = std::make_unique<Node>(Node::Text);
            value->text = a.value().toString();
            node->dict[a.qualifiedName().toString()] = std::move(value);
        }

        if (!m_root) {
            m_root = std::make_unique<Node>(Node::Dict);
            m_current = m_root.get();
        }

        Node* c = m_current;
        const QString arrayKey = name + ArraySuffix;
        QString key;
        auto same = c->dict.find(name);
        auto array = c->dict.find(arrayKey);
        if (same != c->dict.end()) {
            // A second element of this name: both go to the list.
            auto list = std::make_unique<Node>(Node::List);
            list->list.push_back(std::move(same->second));
            list->list.push_back(std::move(node));
            c->dict.erase(same);
            c->dict[arrayKey] = std::move(list);
            key = arrayKey;
        } else if (array != c->dict.end() && array->second->kind == Node::List) {
            array->second->list.push_back(std::move(node));
            key = arrayKey;
        } else {
            // Also when something other than a list stands under the list's key.
            c->dict[name] = std::move(node);
            key = name;
        }

        m_parents.push(c);
        Node* value = c->dict[key].get();
        if (value->kind == Node::Dict) {
            m_current = value;
        } else {
            m_parents.push(value);
            m_current = value->list.back().get();
        }
        return true;
    }

    void endElement()
    {
        --m_depth;
        if (!m_characters.isEmpty()) {
            if (m_characters != NullText)
                setContent(m_characters.trimmed());
            m_characters.clear();
        } else if (!m_cdata.isEmpty()) {
            setContent(m_cdata.trimmed());
            m_cdata.clear();
        }

        Node* parent = m_parents.pop();
        if (parent && parent->kind != Node::Dict)
            parent = m_parents.pop();
        if (parent)
            m_current = parent;
    }

    bool characters(QStringView text, bool isCDATA)
    {
        if (!spend(text.size()))
            return false;
        if (m_depth == 0)
            return true; // outside the document element
        (isCDATA ? m_cdata : m_characters).append(text);
        return true;
    }

    bool refuseDocumentType() { return fail(DocumentTypeRefused); }

    bool spend(qsizetype chars)
    {
        m_textBudget -= chars;
        return m_textBudget >= 0 || fail(QStringLiteral("document expands to too much text"));
    }

    QVariantMap result() const
    {
        return m_root ? toVariant(*m_root).toMap() : QVariantMap();
    }
    bool hasRoot() const { return m_root != nullptr; }
    const QString& failure() const { return m_failure; }

private:
    void setContent(const QString& text)
    {
        auto value = std::make_unique<Node>(Node::Text);
        value->text = text;
        m_current->dict[ContentKey] = std::move(value);
    }

    bool fail(const QString& why)
    {
        m_failure = why;
        return false;
    }

    std::unique_ptr<Node> m_root;
    Node* m_current = nullptr;
    Stack<Node*> m_parents;
    QString m_characters;
    QString m_cdata;
    qint64 m_textBudget;
    int m_depth = 0;
    QString m_failure;
};

// Documents declared in one of the Chinese GB encodings are decoded with ICU's
// GB18030 converter (a superset of GB2312 and GBK: boxes that declare GB2312
// often send GBK) and handed on as UTF-8 with the declaration rewritten.
// Returns false for bytes that are not valid in the encoding.
bool decodeChineseEncoding(QByteArray& data, QString* error)
{
    if (!data.startsWith("<?xml"))
        return true;
    const qsizetype declEnd = data.indexOf("?>");
    if (declEnd < 0 || declEnd > 512)
        return true;
    for (qsizetype i = 0; i < declEnd; ++i) {
        if (uchar(data.at(i)) >= 0x80)
            return true; // not a declaration the reader accepts anyway
    }
    const QString decl = QString::fromLatin1(data.constData(), declEnd);
    static const QRegularExpression encodingRe(
        QStringLiteral("\\sencoding\\s*=\\s*([\"'])([A-Za-z0-9._-]+)\\1"));
    const QRegularExpressionMatch m = encodingRe.match(decl);
    if (!m.hasMatch())
        return true;
    static const QStringList gbNames = {"gb2312",  "gbk",       "gb18030", "cp936",  "ms936",
                                        "x-gbk",   "windows-936", "euc-cn", "csgb2312", "x-euc-cn"};
    if (!gbNames.contains(m.captured(2).toLower()))
        return true;

    UErrorCode status = U_ZERO_ERROR;
    UConverter* conv = ucnv_open("GB18030", &status);
    if (U_FAILURE(status)) {
        *error = QStringLiteral("no GB18030 converter");
        return false;
    }
    ucnv_setToUCallBack(conv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    // Each UTF-16 unit takes at least one byte in GB18030.
    std::vector<UChar> out(size_t(data.size()) + 1);
    const int32_t len = ucnv_toUChars(conv, out.data(), int32_t(out.size()), data.constData(),
                                      int32_t(data.size()), &status);
    ucnv_close(conv);
    if (U_FAILURE(status)) {
        *error = QStringLiteral("invalid %1 data").arg(m.captured(2));
        return false;
    }
    QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(out.data()), len);
    // The declaration is ASCII, so its offsets hold in the decoded text too.
    text.replace(m.capturedStart(2), m.capturedLength(2), QStringLiteral("UTF-8"));
    data = text.toUtf8();
    return true;
}

} // namespace

XMLParser::Result XMLParser::parse(const QByteArray& input)
{
    Result result;
    if (declaresDocumentType(input)) {
        result.error.message = DocumentTypeRefused;
        return result;
    }
    QByteArray data = input;
    if (!decodeChineseEncoding(data, &result.error.message))
        return result;

    // Ordinary documents carry less text than bytes; allow generous room for
    // entities, but not an expansion that multiplies the document.
    TreeBuilder builder(qint64(data.size()) * 8 + 65536);
    QXmlStreamReader reader(data);
    reader.setNamespaceProcessing(false);
    reader.setEntityExpansionLimit(EntityExpansionLimit);

    bool ok = true;
    while (ok && !reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            ok = builder.startElement(reader.qualifiedName().toString(), reader.attributes());
            break;
        case QXmlStreamReader::EndElement:
            builder.endElement();
            break;
        case QXmlStreamReader::Characters:
            ok = builder.characters(reader.text(), reader.isCDATA());
            break;
        case QXmlStreamReader::DTD:
            // Not reached: refused before reading. Here for an encoding the look missed.
            ok = builder.refuseDocumentType();
            break;
        default:
            break;
        }
    }

    if (!ok) {
        result.error = {builder.failure(), reader.lineNumber(), reader.columnNumber()};
        return result;
    }
    if (reader.hasError() || !builder.hasRoot()) {
        result.error = {reader.errorString(), reader.lineNumber(), reader.columnNumber()};
        if (result.error.message.isEmpty())
            result.error.message = QStringLiteral("no document element");
        return result;
    }
    result.ok = true;
    result.tree = builder.result();
    return result;
}

bool XMLParser::declaresDocumentType(const QByteArray& data)
{
    // NUL bytes are skipped, so UTF-16 and UTF-32 text of ASCII letters matches too.
    static constexpr char Marker[] = "<!DOCTYPE";
    constexpr int MarkerLength = sizeof Marker - 1;
    const char* p = data.constData();
    const qsizetype n = data.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] != '<')
            continue;
        int matched = 1;
        for (qsizetype j = i + 1; j < n && matched < MarkerLength; ++j) {
            const char c = p[j];
            if (c == '\0')
                continue;
            if ((c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c) != Marker[matched])
                break;
            ++matched;
        }
        if (matched == MarkerLength)
            return true;
    }
    return false;
}

void XMLParser::parseData(const QByteArray& data, XMLParserSuccessBlock success,
                          XMLParserFailureBlock failure)
{
    // The global pool: the application waits for it before it goes away.
    QThreadPool::globalInstance()->start(
        [data, success = std::move(success), failure = std::move(failure)]() mutable {
            auto result = std::make_shared<Result>(parse(data));
            QCoreApplication* app = QCoreApplication::instance();
            if (!app)
                return;
            QMetaObject::invokeMethod(
                app,
                [result, success = std::move(success), failure = std::move(failure)] {
                    if (result->ok) {
                        if (success)
                            success(result->tree);
                    } else if (failure) {
                        failure(result->error);
                    }
                },
                Qt::QueuedConnection);
        },
        -1); // behind other pool work
}
