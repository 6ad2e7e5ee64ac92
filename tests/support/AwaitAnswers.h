// Waiting for a loopback server's answers to have reached the client: for a
// check that a reply changes nothing, whatever the load.
#pragma once

#include "platform/HttpClient.h"
#include "support/TestHttpServer.h"
#include "support/Wait.h"

#include <memory>

// Once the requests in question have reached the server (a test waits for
// that first): waits until every request the server received has its
// connection closed (answered in full, or left by the client), then until a
// request sent after them through client has come back: the client has had
// every earlier answer on the main thread by then. Whether both came in time.
inline bool awaitAnswers(TestHttpServer& server, HttpClient& client, int timeoutMs = 15000)
{
    if (!waitUntil([&] { return server.closedCount() >= server.requestCount(); }, timeoutMs))
        return false;
    auto back = std::make_shared<bool>(false);
    const auto done = [back](const HttpOperationPtr&, auto&&) { *back = true; };
    const HttpOperationPtr sentinel =
        client.GET(server.baseUrl() + QStringLiteral("/after-the-answers"), {}, done, done);
    return waitUntil([&] { return *back; }, timeoutMs);
}
