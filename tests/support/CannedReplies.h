// Replies of a loopback server that a test sets while the server's thread
// answers with them. Copies share one table: a handler holds a copy, never the
// object that made it, which may go while the server still answers.
#pragma once

#include "support/TestHttpServer.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <memory>
#include <optional>

template <class Key = QString>
class CannedReplies {
public:
    void set(const Key& key, const TestHttpServer::Response& response)
    {
        QMutexLocker lock(&m_table->mutex);
        m_table->replies.insert(key, response);
    }
    // A JSON reply with a status, answered after delayMs.
    void setJson(const Key& key, const QByteArray& body, int status = 200, int delayMs = 0)
    {
        TestHttpServer::Response response = TestHttpServer::Response::json(body, status);
        response.delayMs = delayMs;
        set(key, response);
    }
    std::optional<TestHttpServer::Response> find(const Key& key) const
    {
        QMutexLocker lock(&m_table->mutex);
        const auto it = m_table->replies.constFind(key);
        if (it == m_table->replies.constEnd())
            return std::nullopt;
        return *it;
    }
    TestHttpServer::Response value(const Key& key, const TestHttpServer::Response& fallback) const
    {
        return find(key).value_or(fallback);
    }

private:
    struct Table {
        QMutex mutex;
        QHash<Key, TestHttpServer::Response> replies;
    };
    std::shared_ptr<Table> m_table = std::make_shared<Table>();
};
