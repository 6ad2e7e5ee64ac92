// The client's own files and folders, kept for their owner only (folders 0700,
// files 0600, whatever the umask).
//
// A folder of the client's own is reached from "/" one folder at a time through
// descriptors. Every folder on the way must belong to the user or to root, and
// nobody else may change it: others may not write in it (but in a sticky one
// such as /tmp), nor a group that holds another account. A link on the way is
// followed when it lies in such a folder and belongs to the user or root; the
// client's folder itself is never a link. Files are made, replaced and read
// through the folder's descriptor: no link is followed there either.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

#include <sys/types.h>

// Makes the folder and any missing parent for the owner only, and narrows the
// folder itself to its owner when its group or others have any access.
// Parents that exist are left as they are. A folder that belongs to another
// user, that another account may write in, that is a link, that lies below a
// folder others may change, or that cannot be made is refused: false, and the
// log says why, once a folder. Its mode is never changed then.
bool makePrivateDirectory(const QString& path);

// Narrows every folder below path that is the user's to its owner (those a
// library made there under the umask). Links below are not followed; nothing is
// done when path itself is refused.
void narrowFoldersBelow(const QString& path);

// Replaces the file at path with bytes. They go to a new file beside it (0600),
// every write and the flush to disk checked, which is then renamed over the path:
// a link there is replaced, never written through, and on any failure the file
// as it was stays whole. False (logged) on any failure, or when the folder is refused.
bool writePrivateFile(const QString& path, const QByteArray& bytes);

// The bytes of the regular file at path; none when it is missing, a link or no
// regular file, larger than maxBytes, unreadable, or its folder is refused.
std::optional<QByteArray> readPrivateFile(const QString& path, qint64 maxBytes);

// Whether an account other than uid belongs to group gid. The system's answer:
// a member the group file names other than uid, or another account whose
// primary group it is; a group unknown, or one uid is not in at all, counts as
// having others.
using GroupHasOthers = std::function<bool(gid_t gid, uid_t uid)>;
bool systemGroupHasOthers(gid_t gid, uid_t uid);
// Replaces the lookup the folder checks use (tests); an empty one puts the system's back.
void setGroupHasOthers(GroupHasOthers lookup);

// Calls notify once, the first time in the run that a folder is refused, on the
// thread that refused it; at once when one was refused already. It replaces a
// notify given before and not called yet.
void whenFolderRefused(std::function<void()> notify);
// Forgets the folders refused so far and that any was (tests).
void forgetRefusedFolders();
