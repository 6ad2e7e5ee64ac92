// Shared fixture of the CMS client tests: a loopback CMS (both entry hosts point
// at it), a fresh session over a temporary user-defaults file and an in-memory
// secure store, and a short probe time-out.
#pragma once

#include "support/CmsSession.h"
#include "support/Json.h"
#include "support/TestHttpServer.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

class CmsFixture : public ::testing::Test, protected CmsSession {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        openCmsSession(server.hostAndPort());
    }

    void TearDown() override { closeCmsSession(); }

    struct Outcome {
        bool done = false;
        bool succeeded = false;
        QVariant result;
        NetError error;
        HttpOperationPtr operation;
    };

    // Sends a request and waits for its block.
    Outcome request(RequestAPIType type, const QVariantMap& params = {}, RequestHandlePtr* started = nullptr)
    {
        auto out = std::make_shared<Outcome>();
        RequestHandlePtr op = client->requestAPIType(
            type, params, nullptr,
            [out](const HttpOperationPtr& o, const QVariant& r) {
                out->done = true;
                out->succeeded = true;
                out->operation = o;
                out->result = r;
            },
            [out](const HttpOperationPtr& o, const NetError& e) {
                out->done = true;
                out->operation = o;
                out->error = e;
            });
        if (started)
            *started = op;
        EXPECT_TRUE(waitUntil([&] { return out->done; }));
        return *out;
    }

    TestHttpServer server;
};
