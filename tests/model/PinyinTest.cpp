#include "model/Pinyin.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>
#include <thread>

namespace {

// What ICU itself gives for a whole text, in the form the pinyin takes.
QString icuPinyin(const QString& text)
{
    static std::unique_ptr<icu::Transliterator> t = [] {
        UErrorCode status = U_ZERO_ERROR;
        return std::unique_ptr<icu::Transliterator>(
            icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
    }();
    icu::UnicodeString s(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    t->transliterate(s);
    QString out = QString::fromUtf16(reinterpret_cast<const char16_t*>(s.getBuffer()), s.length());
    out.remove(QRegularExpression(QStringLiteral("\\s")));
    for (QChar& c : out)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 'a' + 'A');
    return out;
}

TEST(Pinyin, FirstLetterOfNames)
{
    struct Case {
        const char* name;
        const char* letter;
    } cases[] = {
        {"湖南卫视", "H"}, {"东方卫视", "D"}, {"北京新闻", "B"}, {"中央一台", "Z"},
        {"CCTV-1", "C"}, {"cctv news", "C"}, {"ÉTV", "E"}, {"Ａ台", "A"},
        {"  江苏卫视", "J"},  // leading white space is no letter
        {"1频道", "#"}, {"《新闻联播》", "#"}, {"+体育", "#"}, {"兙", "#"},
        // ICU reads 重庆 CHONGQING itself; ZHONGQING counts as CHONGQING wherever it comes from.
        {"重庆卫视", "C"}, {"重 庆", "C"}, {"中青网", "C"}, {"ZhongQing TV", "C"},
        {"重温经典", "Z"}, {"中国教育", "Z"}, {"ZHONGQ", "Z"},
        // Usual readings of leading polyphones in place names.
        {"长沙新闻", "C"}, {"长春综合", "C"}, {"长治公共", "C"}, {"长城频道", "C"}, {"厦门卫视", "X"},
        {"长", "Z"}, {"厦", "S"}, {"朝阳", "C"},
        // The transliterator's own readings in context.
        {"沈阳新闻", "S"}, {"秘鲁", "B"}, {"藏文", "Z"}, {"藏", "C"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Pinyin::firstLetter(QString::fromUtf8(c.name)), QString::fromUtf8(c.letter)) << c.name;
    EXPECT_EQ(Pinyin::firstLetter(QString()), "");
    EXPECT_EQ(Pinyin::firstLetter(u" "), "#");
}

TEST(Pinyin, SyllablesWithoutSeparators)
{
    EXPECT_EQ(Pinyin::pinyin(u"湖南卫视"), "HUNANWEISHI");
    EXPECT_EQ(Pinyin::pinyin(u"CCTV-1 高清"), "CCTV-1GAOQING");
    EXPECT_EQ(Pinyin::pinyin(u"长沙"), "CHANGSHA");
    EXPECT_EQ(Pinyin::pinyin(u"厦门"), "XIAMEN");
    EXPECT_EQ(Pinyin::pinyin(u""), "");
}

// The syllable table is read from the transliterator's rules: it must agree with
// the transliterator on whole names and on single characters across the blocks.
TEST(Pinyin, AgreesWithTheTransliterator)
{
    const QStringList names{QStringLiteral("湖南卫视"), QStringLiteral("重庆新闻"), QStringLiteral("沈阳都市"), QStringLiteral("秘鲁风光"), QStringLiteral("西藏文化"),
                            QStringLiteral("朝闻天下"), QStringLiteral("乐山公共"), QStringLiteral("绿色频道"), QStringLiteral("Ärzte TV"),
                            QStringLiteral("〇号频道"), QStringLiteral("ⅰ台"), QStringLiteral("𠀀𪚥")};
    for (const QString& name : names)
        EXPECT_EQ(Pinyin::pinyin(name), icuPinyin(name)) << name.toStdString();

    for (char32_t cp = 0x3400; cp <= 0x9FFF; cp += 37) {
        const QString one = QString::fromUcs4(&cp, 1);
        ASSERT_EQ(Pinyin::pinyin(one), icuPinyin(one)) << std::hex << quint32(cp);
    }
    for (char32_t cp : {0x20000u, 0x2A6A5u, 0x2E80u, 0xF900u, 0x3007u}) {
        const QString one = QString::fromUcs4(&cp, 1);
        EXPECT_EQ(Pinyin::pinyin(one), icuPinyin(one)) << std::hex << quint32(cp);
    }
}

TEST(Pinyin, UsableFromSeveralThreads)
{
    QString background;
    std::thread worker([&background] {
        Pinyin::warmUp();
        background = Pinyin::firstLetter(u"ÉTV 重庆");
    });
    const QString here = Pinyin::firstLetter(u"ÉTV 重庆");
    worker.join();
    EXPECT_EQ(here, "E");
    EXPECT_EQ(background, "E");
}

} // namespace
