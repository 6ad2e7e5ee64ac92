// Chinese to pinyin for the channel index letter, over ICU's "Han-Latin; Latin-ASCII".
//
// Creating the transliterator costs about a tenth of a second, and it costs tens of
// microseconds per name, so the first use builds a syllable table of every Han
// character the transliterator knows (read from its own rules) and later calls only
// look characters up. warmUp() does that once, safely from any thread: the shared
// CMS client starts it on a pool thread when it is first made, so that no list parse
// on the main thread pays for it.
#pragma once

#include <QString>
#include <QStringView>

namespace Pinyin {

// Builds the transliterator and the syllable table (once; later calls return at once).
void warmUp();

// The syllables of text in capital letters without separators; other characters
// through Latin-ASCII, ASCII kept and upper-cased, white space dropped. A leading
// polyphone of a known place name gets its usual reading (长沙 CHANGSHA, 厦门 XIAMEN).
QString pinyin(QStringView text);

// The index letter of a name: the first letter of its pinyin, "A" to "Z", else "#";
// a pinyin beginning "ZHONGQING" counts as "CHONGQING". The empty string for an empty name.
QString firstLetter(QStringView name);

} // namespace Pinyin
