// Feeds arbitrary bytes to the search history reader and checks its bounds: a
// document it accepts holds at most six keywords, and writing them gives a
// file that reads back as the same keywords.
#include "search/SearchHistory.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > SearchHistory::MaxFileBytes)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList keywords;
    if (!SearchHistory::fromPropertyList(bytes, &keywords))
        return 0;
    if (keywords.size() > SearchHistory::MaxEntries)
        std::abort();
    QStringList again;
    if (!SearchHistory::fromPropertyList(SearchHistory::toPropertyList(keywords), &again) || again != keywords)
        std::abort();
    return 0;
}
