// The client's own folders and files: reached without following a link at the
// folder itself, refused below a folder someone else may change, a folder of
// the user's private group accepted and narrowed, files replaced and read
// through the folder, and the first refusal of a run told once.
#include "platform/PrivateFile.h"

#include "support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include <dirent.h>
#include <dlfcn.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// fdopendir fails while failFdopendir is set, as it does when memory runs out.
static bool failFdopendir = false;
extern "C" DIR* fdopendir(int fd)
{
    using Real = DIR* (*)(int);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "fdopendir"));
    if (failFdopendir) {
        errno = ENOMEM;
        return nullptr;
    }
    return real(fd);
}

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

mode_t modeOf(const QString& path)
{
    struct stat st {};
    if (::lstat(native(path).constData(), &st) != 0)
        return mode_t(-1);
    return st.st_mode & 07777;
}

bool isLink(const QString& path)
{
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

void makeFolder(const QString& path, mode_t mode)
{
    ASSERT_TRUE(QDir().mkpath(path)) << qPrintable(path);
    ASSERT_EQ(::chmod(native(path).constData(), mode), 0) << qPrintable(path);
}

void makeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
    f.write(bytes);
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void link(const QString& to, const QString& at) { ASSERT_EQ(::symlink(native(to).constData(), native(at).constData()), 0); }

// Says for the test whether groups hold other accounts, and records the asks.
class GroupLookupScope {
public:
    explicit GroupLookupScope(bool others)
    {
        setGroupHasOthers([this, others](gid_t gid, uid_t uid) {
            asked.push_back({gid, uid});
            return others;
        });
    }
    ~GroupLookupScope() { setGroupHasOthers({}); }
    std::vector<std::pair<gid_t, uid_t>> asked;
};

class PrivateFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        forgetRefusedFolders();
    }
    void TearDown() override { forgetRefusedFolders(); }
    QString at(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

// Another member of a shared group puts a link where the client's folder goes,
// to the victim's home or a folder of pictures: nothing is followed, no mode
// changes there, nothing is written there, and the log says so once. With the
// folder that holds the link the user's own, the link itself is refused; with
// it shared, everything below it is.
TEST_F(PrivateFileTest, ALinkWhereTheClientsFolderGoesIsRefusedAndNeverFollowed)
{
    struct Case {
        const char* name;
        QString linkText; // to the victim's home when empty
        bool sharedParent;
    };
    const std::vector<Case> cases = {
        {"absolute, to the victim's home", QString(), false},
        {"relative, to the victim's home", QStringLiteral("../victim"), false},
        {"to a folder not there yet", QStringLiteral("../victim/new"), false},
        {"in a folder a group of other accounts may write in", QString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        const QString victim = root.filePath("victim");
        makeFolder(victim + "/Pictures/2023", 0755);
        ::chmod(native(victim + "/Pictures").constData(), 0755);
        ::chmod(native(victim).constData(), 0755);
        makeFile(victim + "/notes.txt", "the victim's");
        makeFolder(root.filePath("shared"), c.sharedParent ? 0770 : 0700);
        GroupLookupScope groups(c.sharedParent);
        const QString folder = root.filePath("shared/vexo-hd");
        link(c.linkText.isEmpty() ? victim : c.linkText, folder);

        LogCapture log(LogCapture::category("vexo.storage"));
        EXPECT_FALSE(makePrivateDirectory(folder));
        if (c.sharedParent)
            EXPECT_FALSE(makePrivateDirectory(folder + "/Pictures"));
        narrowFoldersBelow(folder);
        EXPECT_FALSE(writePrivateFile(folder + "/notes.txt", "planted"));
        EXPECT_FALSE(writePrivateFile(folder + "/user-defaults.dat", "planted"));
        EXPECT_FALSE(readPrivateFile(folder + "/notes.txt", 1024).has_value());

        EXPECT_TRUE(isLink(folder));
        EXPECT_EQ(modeOf(victim), mode_t(0755));
        EXPECT_EQ(modeOf(victim + "/Pictures"), mode_t(0755));
        EXPECT_EQ(modeOf(victim + "/Pictures/2023"), mode_t(0755));
        EXPECT_EQ(bytesOf(victim + "/notes.txt"), "the victim's");
        EXPECT_EQ(QDir(victim).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
                  (QStringList{"Pictures", "notes.txt"}));
        const QStringList lines = log.lines();
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines.first().contains(folder)) << qPrintable(lines.first());
        EXPECT_TRUE(lines.first().contains(c.sharedParent ? "on the way" : "it is a link")) << qPrintable(lines.first());
        EXPECT_EQ(lines.filter(QRegularExpression("^" + QRegularExpression::escape(folder) + " ")).size(), 1)
            << qPrintable(lines.join('\n'));
    }
}

// A folder on the way that someone else may change (move the client's folder
// away, put a link in its place) is refused; one only the user and root may
// change, or a sticky one as /tmp, is passed.
TEST_F(PrivateFileTest, AFolderOnTheWayOthersMayChangeIsRefused)
{
    struct Case {
        const char* name;
        mode_t parentMode;
        bool groupHasOthers;
        bool parentOfAnotherUser;
        bool used;
    };
    const std::vector<Case> cases = {
        {"the user's, others may read", 0755, true, false, true},
        {"writable by others", 0777, false, false, false},
        {"writable by a group of other accounts", 0775, true, false, false},
        {"writable by the user's own group", 0775, false, false, true},
        {"sticky and writable by all", 01777, true, false, true},
        {"of another user", 0755, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.parentOfAnotherUser && ::geteuid() != 0)
            continue; // a folder of another user is made only as root
        QTemporaryDir root;
        const QString parent = root.filePath("shared");
        makeFolder(parent, c.parentMode);
        if (c.parentOfAnotherUser)
            ASSERT_EQ(::chown(native(parent).constData(), 65534, 65534), 0);
        GroupLookupScope groups(c.groupHasOthers);
        const QString folder = parent + "/config/vexo-hd";

        LogCapture log(LogCapture::category("vexo.storage"));
        EXPECT_EQ(writePrivateFile(folder + "/user-defaults.dat", "saved"), c.used);
        EXPECT_EQ(readPrivateFile(folder + "/user-defaults.dat", 1024), c.used ? std::optional<QByteArray>("saved")
                                                                              : std::nullopt);
        EXPECT_EQ(makePrivateDirectory(folder), c.used);
        EXPECT_EQ(modeOf(parent), c.parentMode) << "a folder on the way is left as it is";
        if (c.used) {
            EXPECT_EQ(modeOf(parent + "/config"), mode_t(0700));
            EXPECT_EQ(modeOf(folder), mode_t(0700));
            EXPECT_TRUE(log.lines().isEmpty()) << qPrintable(log.lines().join('\n'));
        } else {
            EXPECT_FALSE(QFileInfo::exists(parent + "/config")) << "nothing is made there";
            ASSERT_EQ(log.lines().size(), 1) << qPrintable(log.lines().join('\n'));
            EXPECT_TRUE(log.lines().first().contains(parent + " on the way")) << qPrintable(log.lines().first());
        }
    }
}

// A link on the way (a configuration folder kept elsewhere) is followed when
// it lies in a folder nobody else may change; the client's folder then lies
// where it points. Below the link the same rules hold.
TEST_F(PrivateFileTest, ALinkOnTheWayIsFollowedWhenNobodyElseMayChangeIt)
{
    makeFolder(at("dotfiles/config"), 0755);
    makeFolder(at("home"), 0755);
    link(at("dotfiles/config"), at("home/.config"));
    link("../dotfiles/./config/..", at("home/.dotfiles"));

    EXPECT_TRUE(writePrivateFile(at("home/.config/vexo-hd/user-defaults.dat"), "saved"));
    EXPECT_EQ(bytesOf(at("dotfiles/config/vexo-hd/user-defaults.dat")), "saved");
    EXPECT_EQ(modeOf(at("dotfiles/config/vexo-hd")), mode_t(0700));
    EXPECT_EQ(readPrivateFile(at("home/.dotfiles/config/vexo-hd/user-defaults.dat"), 1024),
              std::optional<QByteArray>("saved"));
    EXPECT_TRUE(isLink(at("home/.config")));
    EXPECT_EQ(modeOf(at("dotfiles/config")), mode_t(0755));

    // The folder the link points to turns writable by others: refused.
    ::chmod(native(at("dotfiles")).constData(), 0777);
    LogCapture log(LogCapture::category("vexo.storage"));
    EXPECT_FALSE(writePrivateFile(at("home/.config/vexo-hd/user-defaults.dat"), "again"));
    EXPECT_EQ(bytesOf(at("dotfiles/config/vexo-hd/user-defaults.dat")), "saved");
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().contains(at("dotfiles") + " on the way")) << qPrintable(log.lines().first());
}

TEST_F(PrivateFileTest, ALinkOfAnotherUserInAStickyFolderIsNotFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a link of another user is made only as root";
    makeFolder(at("tmp"), 01777);
    makeFolder(at("mine"), 0700);
    link(at("mine"), at("tmp/cache"));
    ASSERT_EQ(::lchown(native(at("tmp/cache")).constData(), 65534, 65534), 0);

    LogCapture log(LogCapture::category("vexo.storage"));
    EXPECT_FALSE(makePrivateDirectory(at("tmp/cache/vexo-hd")));
    EXPECT_FALSE(QFileInfo::exists(at("mine/vexo-hd")));
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().contains("a link of another user")) << qPrintable(log.lines().first());
}

// The client's own folder as user-private groups with umask 002 make it (0775,
// its group the user's alone) is used and narrowed to the owner; the same
// folder is refused when its group holds other accounts, and keeps its mode.
TEST_F(PrivateFileTest, AFolderOfTheUsersPrivateGroupIsUsedAndNarrowed)
{
    struct Case {
        const char* name;
        mode_t mode;
        bool groupHasOthers;
        bool used;
        mode_t after;
    };
    const std::vector<Case> cases = {
        {"0775, the user's own group", 0775, false, true, 0700},
        {"0770, the user's own group", 0770, false, true, 0700},
        {"0775, a group of other accounts", 0775, true, false, 0775},
        {"0755, whatever the group", 0755, true, true, 0700},
        {"0700", 0700, true, true, 0700},
        {"0777, the user's own group", 0777, false, false, 0777},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        // The whole layout as umask 002 makes it: the home and the XDG folder too.
        const QString home = root.filePath("home");
        const QString folder = home + "/.config/vexo-hd";
        const mode_t onTheWay = c.groupHasOthers ? 0755 : 0775;
        makeFolder(folder, 0775);
        ::chmod(native(home).constData(), onTheWay);
        ::chmod(native(home + "/.config").constData(), onTheWay);
        ::chmod(native(folder).constData(), c.mode);
        GroupLookupScope groups(c.groupHasOthers);

        EXPECT_EQ(makePrivateDirectory(folder), c.used);
        EXPECT_EQ(writePrivateFile(folder + "/user-defaults.dat", "kept"), c.used);
        EXPECT_EQ(modeOf(folder), c.after);
        EXPECT_EQ(QFileInfo::exists(folder + "/user-defaults.dat"), c.used);
        EXPECT_EQ(modeOf(home), onTheWay) << "a folder on the way is left as it is";
        EXPECT_EQ(modeOf(home + "/.config"), onTheWay);
        if (c.mode & S_IWGRP && !(c.mode & S_IWOTH)) {
            struct stat st {};
            ASSERT_EQ(::stat(native(folder).constData(), &st), 0);
            EXPECT_NE(std::find(groups.asked.begin(), groups.asked.end(), std::make_pair(st.st_gid, ::geteuid())),
                      groups.asked.end())
                << "the folder's own group is asked about";
        }
    }
}

TEST_F(PrivateFileTest, TheSystemsGroupLookupCountsWhatItCannotTellAsShared)
{
    EXPECT_TRUE(systemGroupHasOthers(gid_t(0x7ffffff0), ::geteuid())) << "an unknown group";
    EXPECT_TRUE(systemGroupHasOthers(::getegid(), uid_t(0x7ffffff0))) << "an unknown user";
    // A group without members that is nobody's primary one (kept for setgid
    // programs) is not the user's either.
    const struct group* nogroup = ::getgrnam("nogroup");
    if (nogroup && !nogroup->gr_mem[0] && nogroup->gr_gid != ::getegid())
        EXPECT_TRUE(systemGroupHasOthers(nogroup->gr_gid, ::geteuid()));
}

// What is planted at a file's name inside the client's own folder is never
// followed: a read gives nothing, a write replaces the entry itself, and the
// file it pointed to is unchanged. Writes leave no temporary file behind.
TEST_F(PrivateFileTest, WhatIsPlantedAtAFilesNameIsReplacedNeverFollowed)
{
    const QString folder = at("vexo-hd");
    ASSERT_TRUE(makePrivateDirectory(folder));
    makeFolder(at("elsewhere"), 0755);
    makeFile(at("elsewhere/file"), "the user's other file");
    struct Case {
        const char* name;
        std::function<void(const QString& file)> plant;
    };
    const std::vector<Case> cases = {
        {"a link to a file", [&](const QString& file) { link(at("elsewhere/file"), file); }},
        {"a relative link to a file", [&](const QString& file) { link("../elsewhere/file", file); }},
        {"a link to a folder", [&](const QString& file) { link(at("elsewhere"), file); }},
        {"a link to nothing", [&](const QString& file) { link(at("elsewhere/new"), file); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = folder + "/search.out";
        QFile::remove(file);
        c.plant(file);
        EXPECT_FALSE(readPrivateFile(file, 1024).has_value());
        ASSERT_TRUE(writePrivateFile(file, "the client's"));
        EXPECT_FALSE(isLink(file));
        EXPECT_EQ(modeOf(file), mode_t(0600));
        EXPECT_EQ(readPrivateFile(file, 1024), std::optional<QByteArray>("the client's"));
        EXPECT_EQ(bytesOf(at("elsewhere/file")), "the user's other file");
        EXPECT_EQ(QDir(at("elsewhere")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"file"});
        EXPECT_EQ(modeOf(at("elsewhere")), mode_t(0755));
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"search.out"});
    }
    EXPECT_FALSE(writePrivateFile(folder + "/..", "x"));
    EXPECT_FALSE(writePrivateFile(folder + "/", "x"));
}

// Folders a library made below the client's folder are narrowed; a link among
// them, and what it points to, is not touched.
TEST_F(PrivateFileTest, NarrowingBelowTheFolderFollowsNoLink)
{
    const QString images = at("cache/images");
    ASSERT_TRUE(makePrivateDirectory(images));
    makeFolder(images + "/data8/a", 0755);
    ::chmod(native(images + "/data8").constData(), 0775);
    makeFolder(at("Pictures/holiday"), 0755);
    ::chmod(native(at("Pictures")).constData(), 0755);
    link(at("Pictures"), images + "/data8/b");

    narrowFoldersBelow(images);

    EXPECT_EQ(modeOf(images + "/data8"), mode_t(0700));
    EXPECT_EQ(modeOf(images + "/data8/a"), mode_t(0700));
    EXPECT_EQ(modeOf(at("Pictures")), mode_t(0755));
    EXPECT_EQ(modeOf(at("Pictures/holiday")), mode_t(0755));

    // Through a link planted at the cache folder itself: nothing at all.
    makeFolder(at("cache2"), 0700);
    link(at("Pictures"), at("cache2/images"));
    narrowFoldersBelow(at("cache2/images"));
    EXPECT_EQ(modeOf(at("Pictures/holiday")), mode_t(0755));
}

int openDescriptors()
{
    return int(QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

// A folder that cannot be listed is left as it is, and its descriptor goes with it.
TEST_F(PrivateFileTest, NarrowingAFolderThatCannotBeListedLeaksNoDescriptor)
{
    const QString images = at("cache/images");
    ASSERT_TRUE(makePrivateDirectory(images));
    makeFolder(images + "/data8", 0755);
    const int before = openDescriptors();
    failFdopendir = true;
    for (int i = 0; i < 8; ++i)
        narrowFoldersBelow(images);
    failFdopendir = false;
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_EQ(modeOf(images + "/data8"), mode_t(0755));

    narrowFoldersBelow(images);
    EXPECT_EQ(modeOf(images + "/data8"), mode_t(0700));
}

// The first folder refused in a run is told once, to the one notify given,
// whenever it was given; later refusals tell nothing.
TEST_F(PrivateFileTest, TheFirstRefusalOfTheRunIsToldOnce)
{
    makeFolder(at("open"), 0777);
    int told = 0;
    whenFolderRefused([&] { ++told; });
    EXPECT_TRUE(makePrivateDirectory(at("mine")));
    EXPECT_EQ(told, 0);
    EXPECT_FALSE(writePrivateFile(at("open/a"), "x"));
    EXPECT_FALSE(writePrivateFile(at("open/b/c"), "x"));
    EXPECT_FALSE(makePrivateDirectory(at("open")));
    EXPECT_EQ(told, 1);

    // Given after a refusal: at once, then never again.
    int late = 0;
    whenFolderRefused([&] { ++late; });
    EXPECT_EQ(late, 1);
    EXPECT_FALSE(makePrivateDirectory(at("open/d")));
    EXPECT_EQ(late, 1);
    EXPECT_EQ(told, 1);

    // A notify replaced before any refusal is not called.
    forgetRefusedFolders();
    int replaced = 0;
    int kept = 0;
    whenFolderRefused([&] { ++replaced; });
    whenFolderRefused([&] { ++kept; });
    EXPECT_FALSE(makePrivateDirectory(at("open")));
    EXPECT_EQ(replaced, 0);
    EXPECT_EQ(kept, 1);
}

} // namespace
