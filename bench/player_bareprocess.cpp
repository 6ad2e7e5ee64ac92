// A bare libmpv program: plays the URL it is given with the player's engine
// options, renders into memory at the small player's size, prints "first
// frame" when the first one is rendered and ends. Time-to-TV runs it as the
// process to compare the client with.
#include "PlayerBench.h"

#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s URL\n", argv[0]);
        return 2;
    }
    BareLibmpv mpv(QString::fromUtf8(argv[1]));
    QElapsedTimer limit;
    limit.start();
    while (limit.elapsed() < 20000) {
        if (mpv.renderNext(635, 385)) {
            std::puts("first frame");
            std::fflush(stdout);
            return 0;
        }
    }
    std::fputs("no frame within 20 s\n", stderr);
    return 1;
}
