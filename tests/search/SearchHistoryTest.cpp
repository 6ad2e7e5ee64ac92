// The search history file: what a sequence of searches and clearings leaves in
// it, what damaged or foreign files read as, and keywords that XML must escape
// or cannot hold.
#include "search/SearchHistory.h"

#include "support/FileSizeLimit.h"
#include "support/ForeignFolders.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that cannot be opened reads as an empty array, so a missing file and an empty one look
// the same here.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed open ends only this helper, through ASSERT_TRUE, and leaves no file written.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The permission bits of a path.
mode_t modeOf(const QString& path)
{
    // st starts zeroed. A failed stat returns all bits set, which matches no expected mode;
    // otherwise the file type is masked off and only the permission, setuid, setgid and sticky
    // bits are kept.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return mode_t(-1);
    return st.st_mode & 07777;
}

// A history file as the platform's array writer makes it.
const QByteArray PlatformFile = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                                "<plist version=\"1.0\">\n<array>\n\t<string>新闻</string>\n"
                                "\t<string>a &amp; b</string>\n</array>\n</plist>\n";

} // namespace

TEST(SearchHistory, SequencesOfSearchesAndClearings)
{
    // Each case starts from a fresh temporary folder and may seed the file. It then runs act and
    // checks both what read() returns and whether the file exists.
    struct Case {
        const char* name;
        std::optional<QByteArray> before; // file content; none: no file
        std::function<void(SearchHistory&)> act;
        QStringList after;
        bool fileAfter;
    };
    // The act built here records the words in the order given, so the last is the newest: a, b, c
    // reads back as c, b, a.
    const auto record = [](std::initializer_list<const char*> words) {
        return [words](SearchHistory& h) {
            for (const char* w : words)
                h.record(QString::fromUtf8(w));
        };
    };
    // The cap is six. In "an old keyword again among six", recording 3 a second time only moves it
    // to the front, so nothing is dropped; in "the seventh", 1 is dropped.
    const std::vector<Case> cases = {
        {"no file reads empty", std::nullopt, [](SearchHistory&) {}, {}, false},
        {"first search makes the file", std::nullopt, record({"abc"}), {"abc"}, true},
        {"newest first", std::nullopt, record({"a", "b", "c"}), {"c", "b", "a"}, true},
        {"a repeated keyword moves to the front", std::nullopt, record({"a", "b", "c", "a"}), {"a", "c", "b"}, true},
        {"the seventh drops the oldest", std::nullopt, record({"1", "2", "3", "4", "5", "6", "7"}),
         {"7", "6", "5", "4", "3", "2"}, true},
        {"an old keyword again among six keeps all six", std::nullopt, record({"1", "2", "3", "4", "5", "6", "3"}),
         {"3", "6", "5", "4", "2", "1"}, true},
        {"empty keyword ignored", std::nullopt, record({""}), {}, false},
        {"keyword of nothing XML holds ignored", std::nullopt, record({"\x01\x02"}), {}, false},
        {"corrupt file reads empty", QByteArray("<plist><array><string>x</stri"), [](SearchHistory&) {}, {}, true},
        {"corrupt file replaced by one entry", QByteArray("not xml at all"), record({"abc"}), {"abc"}, true},
        {"wrong root reads empty", QByteArray("<plist><dict><key>a</key></dict></plist>"), [](SearchHistory&) {}, {},
         true},
        {"file by the platform's writer", PlatformFile, [](SearchHistory&) {}, {"新闻", "a & b"}, true},
        {"file by the platform's writer grows", PlatformFile, record({"abc"}), {"abc", "新闻", "a & b"}, true},
        {"other elements skipped", QByteArray("<plist><array><integer>3</integer><string>x</string></array></plist>"),
         [](SearchHistory&) {}, {"x"}, true},
        {"more than six stored: the first six", QByteArray("<plist><array><string>1</string><string>2</string>"
                                                           "<string>3</string><string>4</string><string>5</string>"
                                                           "<string>6</string><string>7</string></array></plist>"),
         [](SearchHistory&) {}, {"1", "2", "3", "4", "5", "6"}, true},
        {"entity declarations refused",
         QByteArray("<!DOCTYPE plist [<!ENTITY x \"boom\">]><plist><array><string>&x;</string></array></plist>"),
         [](SearchHistory&) {}, {}, true},
        {"clearing empties the file", std::nullopt,
         [](SearchHistory& h) {
             // Record then clear leaves an existing, empty file, unlike clear with no file, which
             // creates none.
             h.record("a");
             h.clear();
         },
         {}, true},
        {"clearing without a file makes none", std::nullopt, [](SearchHistory& h) { h.clear(); }, {}, false},
        {"after clearing only the new keyword", std::nullopt,
         [](SearchHistory& h) {
             // Clearing drops every earlier keyword, so only what is recorded afterwards remains.
             h.record("a");
             h.record("b");
             h.clear();
             h.record("c");
         },
         {"c"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The history lives in a subfolder that does not exist at first: recording must create it,
        // and seeded cases make it beforehand.
        QTemporaryDir dir;
        SearchHistory history(dir.filePath("folder/searchData.out"));
        if (c.before) {
            QDir().mkpath(dir.filePath("folder"));
            writeBytes(history.path(), *c.before);
        }
        c.act(history);
        EXPECT_EQ(history.read(), c.after);
        EXPECT_EQ(history.exists(), c.fileAfter);
        // What is written is always a well-formed list that reads back the same.
        if (history.exists() && !c.before) {
            EXPECT_TRUE(SearchHistory::fromPropertyList(readBytes(history.path()), nullptr));
        }
    }
}

TEST(SearchHistory, KeywordsRoundTripThroughTheFile)
{
    QTemporaryDir dir;
    SearchHistory history(dir.filePath("searchData.out"));
    // Recording in reverse makes the newest-first read match the list as written.
    const QStringList words = {"&<>\"'", "中文 关键字", "]]>", "a\tb", "😀 emoji", "CCTV-5+"};
    for (auto it = words.rbegin(); it != words.rend(); ++it)
        history.record(*it);
    EXPECT_EQ(history.read(), words);

    const QByteArray bytes = readBytes(history.path());
    // The file has an XML declaration, a plist root and entities for &, < and >, while CJK text
    // stays literal.
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("<plist version=\"1.0\">"));
    EXPECT_TRUE(bytes.contains("<string>&amp;&lt;&gt;")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("中文 关键字")) << "UTF-8, not character references";
}

TEST(SearchHistory, CharactersXmlCannotHoldAreDropped)
{
    // A lone high surrogate has no XML form, so it is dropped while the x after it is kept.
    const QString lone = QString(QChar(0xD800)) + "x";
    // The control character 0x01 and the noncharacter U+FFFE are removed. A surrogate pair, a
    // newline, a carriage return and a space all survive.
    const std::vector<std::pair<QString, QString>> cases = {
        {QString("a") + QChar(0x01) + "b", "ab"},
        {QString("a") + QChar(0xFFFE) + "b", "ab"},
        {lone, "x"},
        {QString::fromUtf8("😀"), QString::fromUtf8("😀")},
        {"a\nb", "a\nb"},
        {"a\rb", "a\rb"},
        {" ", " "},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(SearchHistory::xmlSafe(in), out);
        QTemporaryDir dir;
        SearchHistory history(dir.filePath("searchData.out"));
        // Each case also goes through the file, so what is written and read back is exactly what
        // xmlSafe gave.
        history.record(in);
        EXPECT_EQ(history.read(), QStringList{out});
    }
}

TEST(SearchHistory, OversizedFileReadsEmptyAndIsReplaced)
{
    QTemporaryDir dir;
    SearchHistory history(dir.filePath("searchData.out"));
    // The payload alone is MaxFileBytes long, so with its markup the file is over the limit and
    // reads empty even though it is well-formed.
    QByteArray big = "<plist><array><string>";
    big += QByteArray(SearchHistory::MaxFileBytes, 'x');
    big += "</string></array></plist>";
    writeBytes(history.path(), big);
    EXPECT_TRUE(history.read().isEmpty());
    // Recording over the oversized file replaces it rather than merging with it.
    history.record("abc");
    EXPECT_EQ(history.read(), QStringList{"abc"});
}

TEST(SearchHistory, DefaultFileLivesInTheLibraryFolder)
{
    // A default-constructed history places searchData.out under the folder named by XDG_DATA_HOME.
    const QString path = SearchHistory().path();
    EXPECT_TRUE(path.endsWith("/searchData.out")) << path.toStdString();
    EXPECT_TRUE(path.startsWith(qEnvironmentVariable("XDG_DATA_HOME"))) << path.toStdString();
}

TEST(SearchHistory, ALinkAtTheFileIsReplacedNeverWrittenThrough)
{
    QTemporaryDir dir;
    const QString other = dir.filePath("other-file");
    writeBytes(other, PlatformFile);
    SearchHistory history(dir.filePath("searchData.out"));
    // The history path is a symbolic link to another file that holds PlatformFile.
    ASSERT_TRUE(QFile::link(other, history.path()));

    // Record, clear and record each write the file, and none of them may follow the link into the
    // other file.
    history.record("abc");
    history.clear();
    history.record("def");

    // The target keeps its bytes, and the link is replaced by a plain file holding only the last
    // keyword.
    EXPECT_EQ(readBytes(other), PlatformFile);
    EXPECT_FALSE(QFileInfo(history.path()).isSymLink());
    EXPECT_TRUE(QFileInfo(history.path()).isFile());
    EXPECT_EQ(history.read(), QStringList{"def"});
}

// A disk that fills during a search or a clearing: the file before it stays
// whole, and no temporary file is left beside it.
TEST(SearchHistory, AFullDiskLeavesThePreviousFileWhole)
{
    QTemporaryDir dir;
    SearchHistory history(dir.filePath("searchData.out"));
    for (const char* word : {"新闻", "体育", "CCTV-5+"})
        history.record(word);
    const QByteArray before = readBytes(history.path());
    // More than 100 bytes, so a limit of half the size is still large enough to let a write begin.
    ASSERT_GT(before.size(), 100);
    {
        // With the write size capped below the current file, neither the record nor the clear
        // inside this block can finish its write.
        FileSizeLimit full(before.size() / 2);
        ASSERT_TRUE(full.isSet());
        history.record("电影");
        history.clear();
    }
    // The file matches byte for byte, and it is the only entry in the folder, hidden ones
    // included, so no temporary copy stays behind.
    EXPECT_EQ(readBytes(history.path()), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"searchData.out"});

    // With the limit lifted, recording works again and the failed record left no trace: the three
    // earlier keywords follow the new one.
    history.record("电影");
    EXPECT_EQ(history.read(), (QStringList{"电影", "CCTV-5+", "体育", "新闻"}));
}

// The history's folder must be the user's own and writable by nobody else; else
// the file there is neither read nor written, the history lives in memory for the
// run (every screen sees it), and the log says why once.
TEST(SearchHistory, AFolderOthersMayWriteInOrOfAnotherUserIsNotUsed)
{
    // Each way of spoiling a folder is tried in its own temporary home.
    for (const ForeignFolder& c : foreignFolders()) {
        SCOPED_TRACE(c.name);
        if (!c.canMake())
            continue; // a folder of another user is made only as root
        QTemporaryDir home;
        const QString folder = home.filePath("vexo-hd");
        ASSERT_TRUE(QDir().mkdir(folder));
        const QString file = folder + "/searchData.out";
        writeBytes(file, PlatformFile);
        c.spoil(QFile::encodeName(folder));
        const ForeignFolderScope scope(c);
        // The mode is taken after spoiling so it can later show that the history never repairs the
        // folder.
        const mode_t spoiled = modeOf(folder);

        // Only the vexo.storage category is captured, and exactly one line naming the folder is
        // expected for the whole sequence.
        LogCapture log(LogCapture::category("vexo.storage"));
        SearchHistory history(file);
        EXPECT_TRUE(history.read().isEmpty());
        EXPECT_FALSE(history.exists());
        // Keywords go to memory kept for that path, so a fresh SearchHistory on the same file sees
        // them while the file stays untouched.
        history.record("a");
        history.record("b");
        EXPECT_EQ(history.read(), (QStringList{"b", "a"}));
        EXPECT_EQ(SearchHistory(file).read(), (QStringList{"b", "a"})) << "the next screen's";
        // After clear, exists() reports true and read() is empty, though the file on disk was
        // never written.
        history.clear();
        EXPECT_TRUE(SearchHistory(file).exists());
        EXPECT_TRUE(SearchHistory(file).read().isEmpty());

        // The disk still holds PlatformFile and the folder keeps the spoiled mode.
        EXPECT_EQ(readBytes(file), PlatformFile);
        EXPECT_EQ(modeOf(folder), spoiled) << "a folder refused keeps its mode";
        ASSERT_EQ(log.lines().size(), 1) << qPrintable(log.lines().join('\n'));
        EXPECT_TRUE(log.lines().first().contains(folder)) << qPrintable(log.lines().first());
    }
}

TEST(SearchHistory, FileAndFolderAreTheOwnersOnlyWhateverTheUmask)
{
    QTemporaryDir dir;
    // With umask 0 nothing is masked off, so the modes seen are exactly the ones the history asks
    // for: 0600 and 0700. The umask is restored before any check.
    const mode_t previous = ::umask(0);
    SearchHistory history(dir.filePath("library/searchData.out"));
    history.record("abc");
    ::umask(previous);
    EXPECT_EQ(modeOf(history.path()), mode_t(0600));
    EXPECT_EQ(modeOf(dir.filePath("library")), mode_t(0700));
}
