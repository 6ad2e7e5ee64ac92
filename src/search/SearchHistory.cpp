/*
 * Keeps a newest-first list of search keywords as an XML property-list array in a private file.
 * When the folder cannot be made private, the same bytes live in a process-wide map keyed by path
 * for the rest of the run. record reads the list, moves the keyword to the front and writes it
 * back. read returns an empty list for a missing or malformed history. Text is filtered to
 * characters XML 1.0 allows, both when writing and when reading.
 */
#include "search/SearchHistory.h"

#include "platform/PrivateFile.h"

#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

bool isXmlChar(char32_t c)
{
    // These are the ranges XML 1.0 allows: control characters other than tab, line feed and
    // carriage return fail, and so do U+FFFE and U+FFFF.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// The files of histories whose folder is refused, kept for the run.
QHash<QString, QByteArray>& filesInMemory()
{
    // Because this is static, histories with the same path share one entry across instances; the
    // entry is lost when the process ends.
    static QHash<QString, QByteArray> files;
    return files;
}

} // namespace

SearchHistory::SearchHistory()
    : m_path(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u'/' + FileName)
{
}

SearchHistory::SearchHistory(const QString& path)
    : m_path(path)
{
}

bool SearchHistory::usesFile() const
{
    // Checked on every access, so a folder that becomes usable later switches this history over to
    // the file.
    return makePrivateDirectory(QFileInfo(m_path).absolutePath());
}

bool SearchHistory::exists() const
{
    return usesFile() ? QFileInfo(m_path).isFile() : filesInMemory().contains(m_path);
}

QString SearchHistory::xmlSafe(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A high surrogate is kept only when a low one follows, as one supplementary character; a
        // lone half of a pair is dropped.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if (!c.isSurrogate() && isXmlChar(c.unicode())) {
            out += c;
        }
    }
    return out;
}

QByteArray SearchHistory::toPropertyList(const QStringList& keywords)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(-1); // one tab
    xml.writeStartDocument();
    xml.writeDTD(QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"));
    xml.writeStartElement(QStringLiteral("plist"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    xml.writeStartElement(QStringLiteral("array"));
    for (const QString& keyword : keywords) {
        // A carriage return goes as a character reference, or reading would make it a line feed.
        xml.writeStartElement(QStringLiteral("string"));
        const QStringList lines = xmlSafe(keyword).split(QLatin1Char('\r'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                xml.writeEntityReference(QStringLiteral("#13"));
            xml.writeCharacters(lines[i]);
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

bool SearchHistory::fromPropertyList(const QByteArray& bytes, QStringList* keywords)
{
    QStringList out;
    QXmlStreamReader xml(bytes);
    xml.setEntityExpansionLimit(0);
    // Expected: an optional plist document type without declarations of its
    // own, <plist>, one <array>, its elements; strings are kept, others skipped.
    enum class At { Document, Plist, Array, Done } at = At::Document;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            // A DTD is allowed only before <plist>, must be named plist and must declare nothing.
            if (at != At::Document || xml.dtdName() != QLatin1String("plist") || !xml.entityDeclarations().isEmpty()
                || !xml.notationDeclarations().isEmpty())
                return false;
            break;
        case QXmlStreamReader::StartElement:
            if (at == At::Document && xml.name() == QLatin1String("plist")) {
                at = At::Plist;
            } else if (at == At::Plist && xml.name() == QLatin1String("array")) {
                at = At::Array;
            } else if (at == At::Array) {
                if (xml.name() == QLatin1String("string")) {
                    // A nested element inside a string is an error and fails the whole read.
                    const QString text = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
                    if (xml.hasError())
                        return false;
                    // What a declared encoding decodes to is not always text XML can hold.
                    out.append(xmlSafe(text));
                } else {
                    // Array items that are not strings are skipped together with their content.
                    xml.skipCurrentElement();
                }
            } else {
                return false;
            }
            break;
        case QXmlStreamReader::EndElement:
            // Only the array's end tag moves the state to Done; any element that starts after that
            // fails the read.
            if (at == At::Array)
                at = At::Done;
            break;
        case QXmlStreamReader::EntityReference:
            return false;
        default:
            break;
        }
    }
    // A document that never closed its array, such as an empty one or a lone <plist/>, is
    // rejected.
    if (xml.hasError() || at != At::Done)
        return false;
    if (keywords)
        *keywords = out.mid(0, MaxEntries);
    return true;
}

bool SearchHistory::readFile(QStringList* keywords) const
{
    std::optional<QByteArray> bytes;
    if (usesFile())
        bytes = readPrivateFile(m_path, MaxFileBytes);
    else if (filesInMemory().contains(m_path))
        bytes = filesInMemory().value(m_path);
    // Missing bytes and malformed bytes both give false.
    return bytes && fromPropertyList(*bytes, keywords);
}

QStringList SearchHistory::read() const
{
    QStringList keywords;
    if (!readFile(&keywords))
        return {};
    return keywords;
}

bool SearchHistory::write(const QStringList& keywords) const
{
    const QByteArray bytes = toPropertyList(keywords);
    if (!usesFile()) {
        filesInMemory().insert(m_path, bytes);
        return true;
    }
    return writePrivateFile(m_path, bytes);
}

void SearchHistory::record(const QString& keyword)
{
    // The keyword is filtered first, so the duplicate check and the stored entry use the same
    // text; a keyword made only of disallowed characters records nothing.
    const QString word = xmlSafe(keyword);
    if (word.isEmpty())
        return;
    QStringList keywords;
    if (!readFile(&keywords)) {
        // A missing or unreadable history is replaced by a list holding just this word.
        write({word});
        return;
    }
    // Any earlier copy moves to the front; for example, recording a into [b, a] gives [a, b].
    keywords.removeAll(word);
    keywords.prepend(word);
    while (keywords.size() > MaxEntries)
        keywords.removeLast();
    write(keywords);
}

void SearchHistory::clear()
{
    // Writes an empty array only when a history already exists, so clearing never creates one.
    if (exists())
        write({});
}
