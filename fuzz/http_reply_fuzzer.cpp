// Feeds arbitrary bytes to the HTTP reply reader, in two slices split where
// the first byte says, and checks that it keeps its bounds: a body never above
// its bound, a finished reply the same whatever the slicing.
#include "platform/HttpReplyParser.h"

#include <cstdint>
#include <cstdlib>

namespace {

constexpr qint64 MaxBody = 4096;
constexpr qint64 MaxHead = 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray wire(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const qsizetype split = wire.isEmpty() ? 0 : qsizetype(data[0]) % (wire.size() + 1);
    const bool closes = data[0] & 1;

    HttpReplyParser sliced(MaxBody, MaxHead);
    sliced.feed(wire.left(split));
    sliced.feed(wire.mid(split));
    HttpReplyParser whole(MaxBody, MaxHead);
    whole.feed(wire);
    if (closes) {
        sliced.endOfStream();
        whole.endOfStream();
    }
    for (const HttpReplyParser* p : {&sliced, &whole}) {
        if (p->body().size() > MaxBody)
            abort();
        if (p->state() == HttpReplyParser::State::Done && (p->status() < 200 || p->status() > 999))
            abort();
        if ((p->state() == HttpReplyParser::State::Failed) != (p->failure() != HttpReplyParser::Failure::None))
            abort();
    }
    if (sliced.state() != whole.state() || sliced.failure() != whole.failure() || sliced.body() != whole.body()
        || sliced.status() != whole.status())
        abort();
    return 0;
}
