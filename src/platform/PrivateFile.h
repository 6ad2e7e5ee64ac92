// The client's own files and folders, kept for their owner only (folders 0700,
// files 0600, whatever the umask).
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Makes the folder and any missing parent for the owner only, and narrows the
// folder itself to its owner when others may read it. Parents that exist are left
// as they are. A folder that belongs to another user, that others may write in,
// or that cannot be made is refused: false, and the log says why, once a folder.
bool makePrivateDirectory(const QString& path);

// Narrows every folder below path that is the user's to its owner (those a
// library made there under the umask).
void narrowFoldersBelow(const QString& path);

// Replaces the file at path with bytes. They go to a new file beside it (0600),
// every write and the flush to disk checked, which is then renamed over the path:
// a link there is replaced, never written through, and on any failure the file
// as it was stays whole. False (logged) on any failure, or when the folder is refused.
bool writePrivateFile(const QString& path, const QByteArray& bytes);

// The bytes of the regular file at path; none when it is missing, a link or no
// regular file, larger than maxBytes, or unreadable.
std::optional<QByteArray> readPrivateFile(const QString& path, qint64 maxBytes);
