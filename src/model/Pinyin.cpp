/*
 * Turns Chinese text into upper-case pinyin for indexing. A one-time build creates ICU's
 * "Han-Latin; Latin-ASCII" transliterator and reads its Han-Latin rules into three things: a flat
 * table for U+3400 to U+9FFF, a sorted table for other code points, and a list of syllables. It
 * also collects the rules' context readings after the place-name ones. walk resolves each
 * character in order: a matching context first, then the tables, then a per-thread transliteration
 * cache. pinyin joins every reading. firstLetter stops as soon as the first letter is settled.
 */
#include "model/Pinyin.h"

#include "platform/LogCategories.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDebug>
#include <QHash>

#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// CJK Extension A and the Unified Ideographs: a flat table; other code points a sorted one.
constexpr char32_t DenseFirst = 0x3400;
// The flat table holds 0x9FFF - 0x3400 + 1 = 27648 sixteen-bit entries, about 54 KB.
constexpr char32_t DenseLast = 0x9FFF;

// A reading of `lead` when `next` follows it (one space between allowed).
struct Context {
    char32_t lead;
    char32_t next;
    QByteArray reading;
};

// Usual readings of leading polyphones in place names, where the transliterator
// reads the character otherwise (长 ZHANG, 厦 SHA).
constexpr struct {
    // Both characters are in the BMP and are widened to char32_t when copied into contexts.
    char16_t lead;
    char16_t next;
    const char* reading;
} UsualReadings[] = {
    {u'长', u'沙', "CHANG"}, {u'长', u'春', "CHANG"}, {u'长', u'治', "CHANG"},
    {u'长', u'城', "CHANG"}, {u'厦', u'门', "XIA"},
};

// After tables() returns, the tables are only read, so any thread may look characters up. The
// transliterator is not used for lookups directly; each thread clones it.
struct Tables {
    std::unique_ptr<icu::Transliterator> translit; // "Han-Latin; Latin-ASCII"; null when ICU lacks it
    std::vector<quint16> dense;                    // DenseFirst..DenseLast -> syllable index, 0 none
    std::vector<std::pair<char32_t, quint16>> sparse; // sorted by code point
    std::vector<QByteArray> syllables;             // [0] unused
    std::vector<Context> contexts;                 // ours first, then the transliterator's own

    // A direct index inside the dense range, and a binary search by code point outside it. 0 means
    // the table has no reading. If the rules were never read, dense is empty and every character
    // in the range gives 0.
    quint16 syllableOf(char32_t cp) const
    {
        if (cp >= DenseFirst && cp <= DenseLast)
            return dense.empty() ? 0 : dense[cp - DenseFirst];
        const auto it = std::lower_bound(sparse.begin(), sparse.end(), cp,
                                         [](const auto& e, char32_t c) { return e.first < c; });
        return (it != sparse.end() && it->first == cp) ? it->second : 0;
    }
};

// A transliteration as the pinyin holds it: white space dropped, ASCII letters upper-cased, UTF-8.
QByteArray normalized(const icu::UnicodeString& s)
{
    // ASCII letters are upper-cased byte by byte. Characters at U+0080 and above are appended as
    // their UTF-8 bytes. For example, "bei jing" gives "BEIJING".
    QByteArray out;
    out.reserve(s.length());
    for (int32_t i = 0; i < s.length();) {
        const UChar32 c = s.char32At(i);
        // U16_LENGTH moves past both halves of a surrogate pair, so supplementary characters are
        // read whole.
        i += U16_LENGTH(c);
        if (u_isUWhiteSpace(c))
            continue;
        if (c < 0x80) {
            out.append(c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : char(c));
        } else {
            icu::UnicodeString one(c);
            std::string utf8;
            one.toUTF8String(utf8);
            out.append(utf8.data(), qsizetype(utf8.size()));
        }
    }
    return out;
}

// Reads the Han-Latin rules: "[set] > syllable;" lines and "{lead}' '?next > syllable;" context lines.
void readRules(Tables& t, const icu::Transliterator& han, const icu::Transliterator& latin)
{
    icu::UnicodeString rules;
    // The rules come in source form without escaping, one rule per line, and the line splitting
    // below depends on that.
    han.toRules(rules, false);

    // dense covers the whole range, zeroed, so a character that no rule names reads 0. syllables
    // gets an empty first entry, so real indices start at 1.
    t.dense.assign(DenseLast - DenseFirst + 1, 0);
    t.syllables.emplace_back();
    QHash<QString, quint16> indexOf;
    // Interns a raw Han-Latin syllable. The same source text always returns the same index. A new
    // syllable is passed through Latin-ASCII and normalized before it is stored. Once 0xFFFF
    // entries exist it returns 0, so the quint16 index cannot wrap.
    auto syllableIndex = [&](icu::UnicodeString syllable) -> quint16 {
        const QString key = QString::fromUtf16(syllable.getBuffer(), syllable.length());
        if (const auto it = indexOf.constFind(key); it != indexOf.cend())
            return it.value();
        if (t.syllables.size() >= 0xFFFF)
            return 0;
        latin.transliterate(syllable);
        t.syllables.push_back(normalized(syllable));
        const auto index = quint16(t.syllables.size() - 1);
        indexOf.insert(key, index);
        return index;
    };
    // Trims white space and one trailing ';' from the right side of a rule, so " bei;" becomes
    // "bei".
    auto readingOf = [&](icu::UnicodeString text) {
        text.trim();
        if (text.length() > 0 && text.charAt(text.length() - 1) == u';')
            text.truncate(text.length() - 1);
        return text;
    };

    const icu::UnicodeString arrow(u" > ");
    const icu::UnicodeString setEnd(u"] > ");
    const icu::UnicodeString optionalSpace(u"' '?");
    std::vector<Context> ruleContexts;
    // pos moves past each '\n'. A last line with no newline ends at rules.length().
    for (int32_t pos = 0; pos < rules.length();) {
        int32_t end = rules.indexOf(u'\n', pos);
        if (end < 0)
            end = rules.length();
        const icu::UnicodeString line(rules, pos, end - pos);
        pos = end + 1;

        if (line.length() == 0)
            continue;
        if (line.charAt(0) == u'[') {
            // The split is at the last "] > ". The set text runs up to and including the ']'
            // (split + 1 characters), and the syllable starts 4 characters later, after "] > ".
            const int32_t split = line.lastIndexOf(setEnd);
            if (split < 0)
                continue;
            UErrorCode status = U_ZERO_ERROR;
            const icu::UnicodeSet set(icu::UnicodeString(line, 0, split + 1), status);
            // A set ICU cannot parse, or a syllable that cannot be interned, skips just that line
            // and does not fail the build.
            if (U_FAILURE(status))
                continue;
            const quint16 index = syllableIndex(readingOf(icu::UnicodeString(line, split + 4)));
            if (index == 0)
                continue;
            for (int32_t r = 0; r < set.getRangeCount(); ++r) {
                // Every code point of every range gets the syllable. Inside the dense range an
                // earlier rule keeps its entry. Outside it each rule adds a pair, and duplicates
                // are settled after the loop.
                for (UChar32 c = set.getRangeStart(r); c <= set.getRangeEnd(r); ++c) {
                    const auto cp = char32_t(c);
                    if (cp >= DenseFirst && cp <= DenseLast) {
                        if (t.dense[cp - DenseFirst] == 0) // the first rule for a character wins
                            t.dense[cp - DenseFirst] = index;
                    } else {
                        t.sparse.emplace_back(cp, index);
                    }
                }
            }
        } else if (line.charAt(0) == u'{') {
            // A context line has the form "{X}' '?Y > reading;". close < 2 rejects empty braces.
            // The countChar32 checks demand exactly one code point inside the braces and exactly
            // one before the arrow.
            const int32_t close = line.indexOf(u'}');
            if (close < 2 || line.countChar32(1, close - 1) != 1)
                continue;
            icu::UnicodeString rest(line, close + 1);
            if (rest.startsWith(optionalSpace))
                rest.remove(0, optionalSpace.length());
            const int32_t split = rest.indexOf(arrow);
            if (split < 1 || rest.countChar32(0, split) != 1)
                continue;
            icu::UnicodeString reading = readingOf(icu::UnicodeString(rest, split + arrow.length()));
            // Unlike set readings, these are not interned; each context keeps its own normalized
            // reading.
            latin.transliterate(reading);
            ruleContexts.push_back({char32_t(line.char32At(1)), char32_t(rest.char32At(0)), normalized(reading)});
        }
    }
    // stable_sort keeps rule order among equal code points, so unique keeps the first rule for
    // each one. This matches the first-wins rule of the dense table.
    std::stable_sort(t.sparse.begin(), t.sparse.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    t.sparse.erase(std::unique(t.sparse.begin(), t.sparse.end(),
                               [](const auto& a, const auto& b) { return a.first == b.first; }),
                   t.sparse.end());
    // Rule contexts go after the UsualReadings already in contexts. walk takes the first match, so
    // the place-name readings win.
    t.contexts.insert(t.contexts.end(), ruleContexts.begin(), ruleContexts.end());
}

Tables* buildTables()
{
    // The place-name readings are added before anything can fail, so they apply even without ICU's
    // transliterator.
    auto* t = new Tables;
    for (const auto& u : UsualReadings)
        t->contexts.push_back({u.lead, u.next, QByteArray(u.reading)});

    UErrorCode status = U_ZERO_ERROR;
    t->translit.reset(icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
    // Without the transliterator only the contexts are filled. ASCII is upper-cased, and other
    // characters go through readingOutsideTable, which returns them normalized but not
    // transliterated.
    if (U_FAILURE(status) || !t->translit) {
        t->translit.reset();
        qCWarning(lcModel, "Pinyin: ICU has no Han-Latin transliterator; index letters come from Latin text only");
        return t;
    }
    // The rules are read only when the compound has exactly two parts, Han-Latin and Latin-ASCII.
    // Any other shape leaves per-character transliteration.
    if (t->translit->countElements() == 2) {
        const icu::Transliterator& han = t->translit->getElement(0, status);
        const icu::Transliterator& latin = t->translit->getElement(1, status);
        if (U_SUCCESS(status))
            readRules(*t, han, latin);
    }
    // Fewer than two entries means no rule produced a syllable; only the placeholder exists.
    if (t->syllables.size() < 2)
        qCWarning(lcModel, "Pinyin: could not read the Han-Latin rules; transliterating character by character");
    return t;
}

std::once_flag tablesOnce;
Tables* tablesInstance = nullptr;

const Tables& tables()
{
    // call_once makes concurrent first callers wait for a single build. The function-local
    // unique_ptr owns the tables until exit, and tablesInstance gives later calls a plain pointer.
    std::call_once(tablesOnce, [] {
        static std::unique_ptr<Tables> owner(buildTables());
        tablesInstance = owner.get();
    });
    return *tablesInstance;
}

// Characters outside the table, transliterated one by one on the calling thread
// with its own copy of the transliterator.
struct ThreadReadings {
    std::unique_ptr<icu::Transliterator> translit;
    QHash<char32_t, QByteArray> readings;
};

QByteArrayView readingOutsideTable(const Tables& t, char32_t cp)
{
    // Each thread keeps its own cache and its own lazily cloned transliterator, so no lock is
    // needed. Each code point is transliterated at most once per thread.
    thread_local ThreadReadings local;
    if (const auto it = local.readings.constFind(cp); it != local.readings.cend())
        return it.value();
    icu::UnicodeString s{UChar32(cp)};
    if (t.translit) {
        if (!local.translit)
            local.translit.reset(t.translit->clone());
        local.translit->transliterate(s);
    }
    return local.readings.insert(cp, normalized(s)).value();
}

// Built at compile time, so readingOf can return a one-byte view into static storage for any ASCII
// character without allocating.
constexpr std::array<char, 128> AsciiUpper = [] {
    std::array<char, 128> a{};
    for (int i = 0; i < 128; ++i)
        a[i] = (i >= 'a' && i <= 'z') ? char(i - 'a' + 'A') : char(i);
    return a;
}();

// The pinyin of one character.
QByteArrayView readingOf(const Tables& t, char32_t cp)
{
    if (cp < 0x80) {
        // ASCII white space (space, and tab through carriage return) reads as empty, and the sinks
        // add no letters for it.
        if (cp == ' ' || (cp >= '\t' && cp <= '\r'))
            return {};
        return QByteArrayView(&AsciiUpper[cp], 1);
    }
    // A table hit returns a view of the shared syllable. Only misses reach the per-thread
    // transliteration.
    if (const quint16 index = t.syllableOf(cp))
        return t.syllables[index];
    return readingOutsideTable(t, cp);
}

char32_t codePointAt(QStringView s, qsizetype i, qsizetype* length)
{
    const QChar c = s.at(i);
    // A lone high surrogate, or one at the end of the text, comes back as itself with length 1, so
    // the walk always advances.
    if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
        *length = 2;
        return QChar::surrogateToUcs4(c, s.at(i + 1));
    }
    *length = 1;
    return c.unicode();
}

// Walks text character by character, handing each character's reading to sink
// until it returns false.
template <class Sink>
void walk(QStringView text, Sink&& sink)
{
    const Tables& t = tables();
    for (qsizetype i = 0; i < text.size();) {
        qsizetype length = 0;
        const char32_t cp = codePointAt(text, i, &length);
        i += length;
        QByteArrayView reading;
        bool inContext = false;
        // Contexts are tried in order and the first match wins. A lead at the end of the text has
        // nothing after it and is skipped. One space after the lead is stepped over only when a
        // character follows it: for "长 沙" the character checked is 沙, so 长 reads CHANG. The
        // following character is then read normally.
        for (const Context& c : t.contexts) {
            if (c.lead != cp || i >= text.size())
                continue;
            qsizetype j = i;
            if (text.at(j) == u' ' && j + 1 < text.size())
                ++j;
            qsizetype nextLength = 0;
            if (codePointAt(text, j, &nextLength) == c.next) {
                reading = c.reading;
                inContext = true;
                break;
            }
        }
        if (!inContext)
            reading = readingOf(t, cp);
        // When the sink returns false the walk ends at once, and later characters are never looked
        // up.
        if (!sink(reading))
            return;
    }
}

} // namespace

namespace Pinyin {

void warmUp() { tables(); }

QString pinyin(QStringView text)
{
    QByteArray out;
    out.reserve(text.size() * 4);
    walk(text, [&out](QByteArrayView reading) {
        out.append(reading);
        return true;
    });
    return QString::fromUtf8(out);
}

QString firstLetter(QStringView name)
{
    // Literals: copies of them share static text without counting references.
    static const std::array<QString, 27> letters{
        QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("E"),
        QStringLiteral("F"), QStringLiteral("G"), QStringLiteral("H"), QStringLiteral("I"), QStringLiteral("J"),
        QStringLiteral("K"), QStringLiteral("L"), QStringLiteral("M"), QStringLiteral("N"), QStringLiteral("O"),
        QStringLiteral("P"), QStringLiteral("Q"), QStringLiteral("R"), QStringLiteral("S"), QStringLiteral("T"),
        QStringLiteral("U"), QStringLiteral("V"), QStringLiteral("W"), QStringLiteral("X"), QStringLiteral("Y"),
        QStringLiteral("Z"), QStringLiteral("#")};
    if (name.isEmpty())
        return QStringLiteral("");

    // Only the first letter counts, unless the pinyin may begin "ZHONGQING".
    static constexpr char Zhongqing[] = "ZHONGQING";
    // prefix collects up to the first 9 pinyin bytes of the name.
    constexpr qsizetype ZhongqingLength = sizeof(Zhongqing) - 1;
    char prefix[ZhongqingLength];
    qsizetype length = 0;
    // The walk goes on past empty readings, and stops as soon as the collected bytes stop matching
    // "ZHONGQING" or all 9 are filled. Readings ZHONG then QING fill the 9 bytes and give "C".
    // ZHANG mismatches at its fifth byte and gives "Z". BEI mismatches at once and gives "B".
    walk(name, [&](QByteArrayView reading) {
        for (qsizetype k = 0; k < reading.size() && length < ZhongqingLength; ++k)
            prefix[length++] = reading[k];
        if (length == 0)
            return true;
        // memcmp compares only the bytes collected so far.
        return length < ZhongqingLength && std::memcmp(prefix, Zhongqing, size_t(length)) == 0;
    });
    // A name whose readings are all empty, such as one made only of white space, gets "#".
    if (length == 0)
        return letters[26];
    if (length == ZhongqingLength && std::memcmp(prefix, Zhongqing, ZhongqingLength) == 0)
        return letters['C' - 'A'];
    // A first byte outside A to Z, such as a digit or the lead byte of a UTF-8 character, gives
    // "#".
    const char first = prefix[0];
    return (first >= 'A' && first <= 'Z') ? letters[first - 'A'] : letters[26];
}

} // namespace Pinyin
