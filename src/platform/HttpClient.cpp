#include "platform/HttpClient.h"

// Placeholder until the client lands.
struct HttpClient::Private {};
HttpClient::HttpClient(ResponseDecoder, QObject* parent) : QObject(parent), d(new Private) {}
HttpClient::~HttpClient() = default;
