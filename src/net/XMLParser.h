// Turns one XML document into a tree of QVariantMap / QVariantList / QString:
//
// - the root map has one key, the document element's name, with its node;
// - a node holds its attributes under their names (an attribute whose value is
//   exactly "null" is left out), each child element that occurs once under its
//   name, the children of a name that occurs more than once as a list under the
//   name followed by "sArray", and its text under "content";
// - text is gathered until the next element end, so text that stands before a
//   child element goes to that child; text that is exactly "null" sets nothing;
//   otherwise "content" is the text trimmed of white space (an element that ends
//   after white space only gets ""). CDATA is used only when there is no text.
//
// Documents declared in GB2312, GBK or GB18030 are decoded as GB18030. A
// document that declares a document type (DTD) fails before it is read: the
// set-top boxes never send one, and reading one costs many times a plain
// document. The total amount of text and the element depth are capped; a
// document over a cap fails.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <functional>

struct XMLParserError {
    QString message;
    qint64 lineNumber = 0;
    qint64 columnNumber = 0;
};

using XMLParserSuccessBlock = std::function<void(const QVariantMap& root)>;
using XMLParserFailureBlock = std::function<void(const XMLParserError& error)>;

class XMLParser {
public:
    struct Result {
        bool ok = false;
        QVariantMap tree;       // the root map when ok
        XMLParserError error;   // when not ok
    };

    static constexpr int MaxDepth = 256;
    static constexpr int EntityExpansionLimit = 4096;

    // Parses data on a background thread. Exactly one of the two callbacks runs
    // afterwards on the main thread, never before this call returns; an empty
    // callback is skipped. Needs a QCoreApplication.
    void parseData(const QByteArray& data, XMLParserSuccessBlock success,
                   XMLParserFailureBlock failure);

    // The same parse, synchronously on the calling thread.
    static Result parse(const QByteArray& data);

    // Whether data holds "<!DOCTYPE" (any letter case) in an ASCII-compatible
    // encoding, UTF-16 or UTF-32: a quick look that reads nothing else.
    static bool declaresDocumentType(const QByteArray& data);
};
