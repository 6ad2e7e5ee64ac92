// Thread pools that have their threads before the dynamic loader gets busy.
#pragma once

class QThreadPool;

// Makes all of pool's threads now (they stay for its expiry time). A thread
// started while the dynamic loader opens a library, as libmpv is opened on a
// thread of its own, waits for the whole open.
void startPoolThreads(QThreadPool* pool);
