// The search history: the keywords last searched, newest first, each once,
// at most six, kept in "searchData.out" in the library folder as an XML
// property list whose root is an array of strings. Every write replaces the
// file atomically, for the owner only, and a failed one leaves it as it was (see
// PrivateFile.h). A missing, unreadable or oversized file, or a link, reads as
// empty. In a folder refused, the history is kept in memory for the run.
// Main thread only.
#pragma once

#include <QString>
#include <QStringList>

class SearchHistory {
public:
    static constexpr int MaxEntries = 6;
    // A larger file is not read (six keywords need far less).
    static constexpr qint64 MaxFileBytes = 64 * 1024;
    static inline const QString FileName = QStringLiteral("searchData.out");

    // The file in the library folder.
    SearchHistory();
    explicit SearchHistory(const QString& path);

    QString path() const { return m_path; }
    bool exists() const;

    // The stored keywords, newest first; empty when there is no readable file.
    QStringList read() const;

    // Moves the keyword to the front (adding it when new) and drops what falls
    // past the sixth. An empty keyword, or one with nothing XML can hold, is ignored.
    void record(const QString& keyword);

    // Empties the stored list; a missing file stays missing.
    void clear();

    // The XML property list of the keywords; the text with the characters XML cannot hold dropped.
    static QByteArray toPropertyList(const QStringList& keywords);
    static bool fromPropertyList(const QByteArray& bytes, QStringList* keywords);
    static QString xmlSafe(const QString& text);

private:
    // False when the folder is refused.
    bool usesFile() const;
    bool readFile(QStringList* keywords) const;
    bool write(const QStringList& keywords) const;

    QString m_path;
};
