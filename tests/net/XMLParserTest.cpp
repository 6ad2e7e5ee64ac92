/*
 * Checks that `XMLParser` turns XML bytes into nested `QVariantMap` trees: attributes and trimmed
 * text become string entries, and repeated sibling elements gather into a list under the element
 * name plus "sArray". `parseData` reports through exactly one callback, on the main thread, after
 * it has returned. The static `parse` gives the same result without waiting. Helpers build
 * entity-expansion, deep-nesting and non-UTF-8 inputs, so the tests can check that these documents
 * are refused or decoded as expected.
 */
#include "net/XMLParser.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTemporaryFile>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <optional>

namespace {

// Counts callbacks rather than flagging them, so a second callback shows up. `onMainThread` is
// ANDed across every call, so one call off the main thread clears it.
struct Outcome {
    int successes = 0;
    int failures = 0;
    QVariantMap tree;
    XMLParserError error;
    bool onMainThread = true;
};

// Runs the parser as callers do and waits for its callback.
Outcome parseAndWait(const QByteArray& data)
{
    auto out = std::make_shared<Outcome>();
    bool returned = false;
    bool calledBeforeReturn = false;
    XMLParser().parseData(
        data,
        [out, &returned, &calledBeforeReturn](const QVariantMap& tree) {
            calledBeforeReturn |= !returned;
            out->onMainThread &= QThread::currentThread() == qApp->thread();
            ++out->successes;
            out->tree = tree;
        },
        [out, &returned, &calledBeforeReturn](const XMLParserError& e) {
            calledBeforeReturn |= !returned;
            out->onMainThread &= QThread::currentThread() == qApp->thread();
            ++out->failures;
            out->error = e;
        });
    returned = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return out->successes + out->failures > 0; }, 10000));
    // A second callback would arrive in the same pass of the event loop or soon after.
    QTest::qWait(20);
    EXPECT_FALSE(calledBeforeReturn);
    return *out;
}

// Turns an expected tree written as JSON into a `QVariantMap`, so it can be compared by value with
// the parser's output.
QVariantMap tree(const char* json)
{
    QJsonParseError err;
    const QVariant v = QJsonDocument::fromJson(json, &err).toVariant();
    EXPECT_EQ(err.error, QJsonParseError::NoError) << json;
    return v.toMap();
}

// Compact JSON of a tree, for failure messages.
QString show(const QVariantMap& m)
{
    return QString::fromUtf8(QJsonDocument::fromVariant(m).toJson(QJsonDocument::Compact));
}

// `e0` holds 9 characters, and each later entity references the one before it 10 times. `e1`
// therefore expands to 90 characters and `e11` to 9×10^11, from an input of a few hundred bytes.
QByteArray entityBomb()
{
    QByteArray doc = "<?xml version=\"1.0\"?><!DOCTYPE b [<!ENTITY e0 \"lollollol\">";
    for (int i = 1; i < 12; ++i) {
        doc += "<!ENTITY e" + QByteArray::number(i) + " \"";
        for (int j = 0; j < 10; ++j)
            doc += "&e" + QByteArray::number(i - 1) + ";";
        doc += "\">";
    }
    return doc + "]><b>&e11;</b>";
}

// One entity just under the per-entity limit, referenced very often.
QByteArray quadraticBlowup()
{
    // About 64 KB of input: a 4000-character entity plus 20000 references of 3 bytes each, which
    // would expand to 80,000,000 characters.
    QByteArray doc = "<?xml version=\"1.0\"?><!DOCTYPE b [<!ENTITY e \"" + QByteArray(4000, 'x') +
                     "\">]><b>";
    for (int i = 0; i < 20000; ++i)
        doc += "&e;";
    return doc + "</b>";
}

QByteArray nested(int depth)
{
    // `depth` nested `a` elements, for example `nested(2)` is `<a><a></a></a>`.
    return QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
}

struct Case {
    const char* what;
    QByteArray document;
    // Each case is parsed through `parseAndWait`, and the resulting tree, or the failure, is
    // checked against `expected`.
    const char* expected; // JSON of the tree; null when the parse must fail
};

// Pins the tree rules: an attribute or text of exactly "null" is left out, text is trimmed, and
// whitespace-only text gives an empty `content`. A repeated name becomes a list, per parent, while
// a single occurrence stays plain. An attribute and a child of one name merge into one list,
// attribute first. CDATA and text are placed as the cases spell out. Any entity declaration,
// malformed document, unknown encoding or depth beyond `MaxDepth` fails.
TEST(XMLParser, DocumentsBecomeTrees)
{
    const Case cases[] = {
        {"attributes, null left out", R"(<m a="1" b="null" c=""/>)", R"({"m":{"a":"1","c":""}})"},
        {"single child", R"(<qv_tv_ac><result reason="OK"/></qv_tv_ac>)",
         R"({"qv_tv_ac":{"result":{"reason":"OK"}}})"},
        {"repeated element becomes a list",
         R"(<q><arg_list><arg name="now_pos" value="5"/><arg name="time_len" value="60"/><arg name="type" value="vod"/></arg_list></q>)",
         R"({"q":{"arg_list":{"argsArray":[{"name":"now_pos","value":"5"},{"name":"time_len","value":"60"},{"name":"type","value":"vod"}]}}})"},
        {"single repeated name stays plain", R"(<q><arg_list><arg name="a"/></arg_list></q>)",
         R"({"q":{"arg_list":{"arg":{"name":"a"}}}})"},
        {"repetition is per parent", R"(<r><p><x/></p><p><x/><x/></p></r>)",
         R"({"r":{"psArray":[{"x":{}},{"xsArray":[{},{}]}]}})"},
        {"text trimmed", "<a>\n  hi there \t</a>", R"({"a":{"content":"hi there"}})"},
        {"text null sets nothing", "<a>null</a>", R"({"a":{}})"},
        {"text null only when exact", "<a> null</a>", R"({"a":{"content":"null"}})"},
        {"white space gives empty content", "<m>\n  <h c=\"x\"/>\n</m>",
         R"({"m":{"content":"","h":{"c":"x","content":""}}})"},
        {"entities and character references", "<a>x &amp; &#x4e2d;&lt;</a>",
         R"({"a":{"content":"x & 中<"}})"},
        {"CDATA", "<a><![CDATA[ x<y> ]]></a>", R"({"a":{"content":"x<y>"}})"},
        {"text wins over CDATA, which goes to the next element end",
         "<r><a>t<![CDATA[c]]></a><b/></r>",
         R"({"r":{"a":{"content":"t"},"b":{"content":"c"}}})"},
        {"text before a child goes to the child", "<a>hello<b/>world</a>",
         R"({"a":{"b":{"content":"hello"},"content":"world"}})"},
        {"content replaces an attribute of that name", R"(<a content="attr">text</a>)",
         R"({"a":{"content":"text"}})"},
        {"attribute and child of one name", R"(<a b="x"><b/></a>)", R"({"a":{"bsArray":["x",{}]}})"},
        {"names keep their prefix", R"(<p:a xmlns:p="urn:p" p:x="1"><p:b/></p:a>)",
         R"({"p:a":{"xmlns:p":"urn:p","p:x":"1","p:b":{}}})"},
        {"comments and instructions are skipped", "<?xml version=\"1.0\"?><a>x<!-- c -->y<?pi z?></a>",
         R"({"a":{"content":"xy"}})"},
        {"UTF-8 declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><d name=\"客厅\"/>",
         R"({"d":{"name":"客厅"}})"},
        // A value under the list key that is not a list counts as nothing there.
        {"sArray attribute, one element", R"(<a argsArray="s"><arg n="1"/></a>)",
         R"({"a":{"argsArray":"s","arg":{"n":"1"}}})"},
        {"sArray attribute, two elements", R"(<a argsArray="s"><arg n="1"/><arg n="2"/></a>)",
         R"({"a":{"argsArray":[{"n":"1"},{"n":"2"}]}})"},
        {"sArray element, then three elements", "<a><argsArray/><arg/><arg/><arg/></a>",
         R"({"a":{"argsArray":[{},{},{}]}})"},
        {"list, then an element named like the list", "<a><arg/><arg/><argsArray/></a>",
         R"({"a":{"argsArraysArray":[[{},{}],{}]}})"},
        {"short internal entity", "<!DOCTYPE a [<!ENTITY y \"why\">]><a v=\"&y;\">x&y;</a>", nullptr},
        {"empty input", "", nullptr},
        {"junk", "junk", nullptr},
        {"binary", QByteArray("\x00\x01\xff<", 4), nullptr},
        {"unclosed", "<a><b></b>", nullptr},
        {"mismatched", "<a></b>", nullptr},
        {"two document elements", "<a/><b/>", nullptr},
        {"duplicate attribute", R"(<a x="1" x="2"/>)", nullptr},
        {"unknown encoding", "<?xml version=\"1.0\" encoding=\"x-none\"?><a/>", nullptr},
        {"entity expansion bomb", entityBomb(), nullptr},
        {"one entity referenced very often", quadraticBlowup(), nullptr},
        {"entity referring to another", "<!DOCTYPE a [<!ENTITY y \"why\"><!ENTITY z \"&y;\">]><a>&z;</a>",
         nullptr},
        {"too deep", nested(XMLParser::MaxDepth + 1), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome out = parseAndWait(c.document);
        // Failures must also be delivered on the main thread.
        EXPECT_TRUE(out.onMainThread);
        if (c.expected) {
            EXPECT_EQ(out.successes, 1);
            EXPECT_EQ(out.failures, 0) << out.error.message.toStdString();
            EXPECT_EQ(out.tree, tree(c.expected))
                << show(out.tree).toStdString() << " vs " << c.expected;
        } else {
            EXPECT_EQ(out.successes, 0) << show(out.tree).toStdString();
            EXPECT_EQ(out.failures, 1);
            EXPECT_FALSE(out.error.message.isEmpty());
        }
    }
}

QByteArray utf16(const QString& text, bool bigEndian, bool bom)
{
    // Writes each `QChar` as two bytes in the chosen order, after an optional byte-order mark. For
    // example, `<` (0x003C) becomes 3C 00 little end first. Only text inside the Basic
    // Multilingual Plane is encoded correctly.
    QByteArray out;
    if (bom)
        out += bigEndian ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
    for (QChar c : text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xff);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

QByteArray utf32le(const QString& text)
{
    // Starts with the UTF-32 little-endian mark, then writes each character as its low byte, its
    // high byte and two zero bytes.
    QByteArray out("\xFF\xFE\0\0", 4);
    for (QChar c : text)
        out += char(c.unicode() & 0xff) + QByteArray(1, char(c.unicode() >> 8)) + QByteArray(2, '\0');
    return out;
}

// `declaresDocumentType` must find a DOCTYPE in any case, in any of these encodings, with or
// without a mark, and after a declaration, comment or instruction. The word inside text does not
// count. A refused document fails with a message naming the document type and a line number of 0.
TEST(XMLParser, DocumentsThatDeclareADocumentTypeAreRefused)
{
    // Boxes never send one; a DTD costs many times a plain document to read.
    const QString plain = QStringLiteral("<m a=\"1\"/>");
    const QString withType = QStringLiteral("<!DOCTYPE m><m a=\"1\"/>");
    const struct {
        const char* what;
        QByteArray document;
        bool refused;
    } cases[] = {
        {"type without a subset", withType.toUtf8(), true},
        {"after declaration, comment and instruction",
         "<?xml version=\"1.0\"?>\n<!-- c --><?pi x?>\n<!DOCTYPE m [<!ATTLIST m a CDATA \"1\">]><m/>", true},
        {"lower case", "<!doctype m><m a=\"1\"/>", true},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + withType.toUtf8(), true},
        {"UTF-16, little end first", utf16(withType, false, true), true},
        {"UTF-16, big end first, no mark", utf16(withType, true, false), true},
        {"UTF-32", utf32le(withType), true},
        {"GBK", "<?xml version=\"1.0\" encoding=\"GBK\"?><!DOCTYPE m><m n=\"\xBF\xCD\"/>", true},
        {"plain UTF-16", utf16(plain, false, true), false},
        {"plain", plain.toUtf8(), false},
        {"the word in text", "<m>DOCTYPE &lt;!x</m>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(XMLParser::declaresDocumentType(c.document), c.refused);
        const Outcome out = parseAndWait(c.document);
        EXPECT_EQ(out.failures, c.refused ? 1 : 0) << out.error.message.toStdString();
        if (c.refused) {
            EXPECT_TRUE(out.error.message.contains("document type")) << out.error.message.toStdString();
            EXPECT_EQ(out.error.lineNumber, 0) << "refused before the reader started";
        }
    }
}

TEST(XMLParser, DepthAtTheCapStillParses)
{
    // The synchronous `parse` accepts exactly `MaxDepth` levels. The walk counts nested `a` keys,
    // starting at 1 for the root, until it reaches the empty innermost element.
    const XMLParser::Result r = XMLParser::parse(nested(XMLParser::MaxDepth));
    ASSERT_TRUE(r.ok) << r.error.message.toStdString();
    QVariant node = r.tree.value("a");
    int depth = 1;
    while (node.toMap().contains("a")) {
        node = node.toMap().value("a");
        ++depth;
    }
    EXPECT_EQ(depth, XMLParser::MaxDepth);
}

// The declared encoding is honoured, whether its label is written in upper or lower case. A GB2312
// label still decodes the GBK-only character in the third case.
TEST(XMLParser, ChineseEncodingsDecode)
{
    // "客厅" in GBK and GB2312 is BF CD CC FC; "镕" (E9 46) exists in GBK only.
    const struct {
        QByteArray doc;
        QString name;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"GBK\"?><m><b><d type=\"stb\" name=\"\xBF\xCD\xCC\xFC\"/></b></m>",
         QStringLiteral("客厅")},
        {"<?xml version='1.0' encoding='gb2312'?><m><b><d name=\"\xBF\xCD\xCC\xFC\"/></b></m>",
         QStringLiteral("客厅")},
        {"<?xml version=\"1.0\" encoding=\"GB2312\"?><m><b><d name=\"\xE9\x46\"/></b></m>",
         QStringLiteral("镕")},
        {"<?xml version=\"1.0\" encoding=\"GB18030\"?><m><b><d name=\"\xBF\xCD\x81\x30\x81\x30\"/></b></m>",
         QStringLiteral("客") + QChar(0x80)},
    };
    for (const auto& c : cases) {
        const Outcome out = parseAndWait(c.doc);
        ASSERT_EQ(out.successes, 1) << out.error.message.toStdString();
        const QVariantMap d = out.tree["m"].toMap()["b"].toMap()["d"].toMap();
        EXPECT_EQ(d["name"].toString(), c.name);
    }
    // Bytes that are not GBK fail rather than turning into replacement characters.
    const Outcome bad = parseAndWait("<?xml version=\"1.0\" encoding=\"GBK\"?><m n=\"\xFF\xFF\"/>");
    EXPECT_EQ(bad.failures, 1);
    EXPECT_EQ(bad.successes, 0);
}

// A document that points an entity or its external subset at a local file must either fail, or
// parse with the reference expanding to nothing. The file's text must never appear in the tree.
TEST(XMLParser, ReadsNoExternalFile)
{
    QTemporaryFile secret;
    ASSERT_TRUE(secret.open());
    secret.write("SECRET-TEXT");
    secret.flush();
    const QByteArray url = QUrl::fromLocalFile(secret.fileName()).toEncoded();
    const QByteArray docs[] = {
        "<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY x SYSTEM \"" + url + "\">]><m a=\"1\">[&x;]</m>",
        "<?xml version=\"1.0\"?><!DOCTYPE m SYSTEM \"" + url + "\"><m a=\"1\">[&x;]</m>",
    };
    for (const QByteArray& doc : docs) {
        const Outcome out = parseAndWait(doc);
        ASSERT_EQ(out.successes + out.failures, 1);
        if (out.successes) {
            EXPECT_EQ(out.tree, tree(R"({"m":{"a":"1","content":"[]"}})")) << show(out.tree).toStdString();
        }
        EXPECT_FALSE(show(out.tree).contains("SECRET"));
    }
}

TEST(XMLParser, EmptyCallbacksAreSkipped)
{
    // Empty callbacks are allowed and no call is made through them. The third call still reports
    // its failure, exactly once.
    XMLParser().parseData("<a/>", {}, {});
    XMLParser().parseData("junk", {}, {});
    int failures = 0;
    XMLParser().parseData("junk", {}, [&](const XMLParserError&) { ++failures; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return failures == 1; }, 10000));
}

// Forty parses run at once, and each callback, capturing its own `i`, must see its own document's
// attribute. `done` counts failures as well, so the wait ends even if some parses fail.
TEST(XMLParser, ParallelDocumentsKeepTheirOwnTrees)
{
    constexpr int N = 40;
    QList<QString> seen(N);
    int done = 0;
    for (int i = 0; i < N; ++i) {
        XMLParser().parseData(
            "<d i=\"" + QByteArray::number(i) + "\"/>",
            [&, i](const QVariantMap& t) {
                seen[i] = t["d"].toMap()["i"].toString();
                ++done;
            },
            [&](const XMLParserError&) { ++done; });
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return done == N; }, 10000));
    for (int i = 0; i < N; ++i)
        EXPECT_EQ(seen[i], QString::number(i));
}

} // namespace
