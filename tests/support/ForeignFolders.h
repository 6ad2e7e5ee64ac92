// Folders a stored file must not be kept in: open to others' writes, or of
// another user. Each case spoils a folder made by the test; a case that needs
// root is skipped elsewhere (rootOnly).
#pragma once

#include <QByteArray>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

struct ForeignFolder {
    const char* name;
    std::function<void(const QByteArray& folder)> spoil;
    bool rootOnly;

    bool canMake() const { return !rootOnly || ::geteuid() == 0; }
};

inline const std::vector<ForeignFolder>& foreignFolders()
{
    static const std::vector<ForeignFolder> cases = {
        {"writable by others", [](const QByteArray& folder) { ::chmod(folder.constData(), 0777); }, false},
        {"writable by the group", [](const QByteArray& folder) { ::chmod(folder.constData(), 0770); }, false},
        {"another user's", [](const QByteArray& folder) { ASSERT_EQ(::chown(folder.constData(), 65534, 65534), 0); },
         true},
    };
    return cases;
}
