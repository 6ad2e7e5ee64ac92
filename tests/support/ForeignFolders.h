// Folders a stored file must not be kept in: open to others' writes, of
// another user, a link, or below a folder someone else may change. Each case
// spoils a folder made by the test (its parent is the test's own); a case that
// needs root is skipped elsewhere (rootOnly). Keep a ForeignFolderScope while
// the spoiled folder is used: a case of a shared group says, through it, that
// the folder's group holds other accounts.
#pragma once

#include "platform/PrivateFile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

struct ForeignFolder {
    const char* name;
    std::function<void(const QByteArray& folder)> spoil;
    bool rootOnly;
    bool sharedGroup = false; // the folder's group holds other accounts

    bool canMake() const { return !rootOnly || ::geteuid() == 0; }
};

// While it lives, every group holds other accounts when the case says so.
class ForeignFolderScope {
public:
    explicit ForeignFolderScope(const ForeignFolder& c)
    {
        if (c.sharedGroup)
            setGroupHasOthers([](gid_t, uid_t) { return true; });
    }
    ~ForeignFolderScope() { setGroupHasOthers({}); }
    ForeignFolderScope(const ForeignFolderScope&) = delete;
    ForeignFolderScope& operator=(const ForeignFolderScope&) = delete;
};

inline QByteArray parentOf(const QByteArray& folder) { return QFile::encodeName(QFileInfo(QFile::decodeName(folder)).path()); }

inline const std::vector<ForeignFolder>& foreignFolders()
{
    static const std::vector<ForeignFolder> cases = {
        {"writable by others", [](const QByteArray& folder) { ::chmod(folder.constData(), 0777); }, false},
        {"writable by a group of other accounts", [](const QByteArray& folder) { ::chmod(folder.constData(), 0770); },
         false, true},
        {"another user's", [](const QByteArray& folder) { ASSERT_EQ(::chown(folder.constData(), 65534, 65534), 0); },
         true},
        // The folder moved aside, a link in its place: the link is refused and
        // the folder it points to keeps its mode.
        {"a link to a folder of the user's",
         [](const QByteArray& folder) {
             const QByteArray aside = folder + "-aside";
             ASSERT_EQ(::rename(folder.constData(), aside.constData()), 0);
             ASSERT_EQ(::chmod(aside.constData(), 0755), 0);
             ASSERT_EQ(::symlink(aside.constData(), folder.constData()), 0);
         },
         false},
        {"below a folder others may write in",
         [](const QByteArray& folder) { ASSERT_EQ(::chmod(parentOf(folder).constData(), 0777), 0); }, false},
        {"below a folder a group of other accounts may write in",
         [](const QByteArray& folder) { ASSERT_EQ(::chmod(parentOf(folder).constData(), 0770), 0); }, false, true},
        {"below a folder of another user",
         [](const QByteArray& folder) { ASSERT_EQ(::chown(parentOf(folder).constData(), 65534, 65534), 0); }, true},
    };
    return cases;
}
