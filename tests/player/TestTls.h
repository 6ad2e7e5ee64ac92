// A TLS front for a plain test server: on 127.0.0.1, on a thread of its own,
// it completes TLS with the certificate it is given and relays each
// connection's bytes to the server and back. The certificates and their key
// are the tests' own (valid 2000 to 2125): a test authority, a certificate it
// issued for 127.0.0.1 and localhost, one it issued for another host, and a
// self-signed one for 127.0.0.1.
#pragma once

#include <QAtomicInt>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace TestTls {

const char* const CaCertificate = R"(-----BEGIN CERTIFICATE-----
MIIBUzCB+6ADAgECAhR/LPpoTSn9MX0SSmGS9S0oXxvITzAKBggqhkjOPQQDAjAX
MRUwEwYDVQQDDAxWZXhvIHRlc3QgQ0EwIBcNMDAwMTAxMDAwMDAwWhgPMjEyNTAx
MDEwMDAwMDBaMBcxFTATBgNVBAMMDFZleG8gdGVzdCBDQTBZMBMGByqGSM49AgEG
CCqGSM49AwEHA0IABB1iyCu885WLiMOsqRDLeLpUTcU7cEx13GQ3WUXb3wqA/MX6
xFJcfN5cC8PBCgEWVk1/ULYHQq2ZNZuISpUT3zKjIzAhMA8GA1UdEwEB/wQFMAMB
Af8wDgYDVR0PAQH/BAQDAgGGMAoGCCqGSM49BAMCA0cAMEQCIAeNssCLWYcZA/Hv
v/lSCt4Q/iMuKsR+u0uHIsp2H2uKAiBIZuUE09EntXpKFiI1X0VCB49F8qE0UZsp
s/RSgA4N+g==
-----END CERTIFICATE-----
)";

const char* const TrustedCertificate = R"(-----BEGIN CERTIFICATE-----
MIIBcTCCARagAwIBAgIUVMP28tJ+kLycGqeHTCsUyQafSWYwCgYIKoZIzj0EAwIw
FzEVMBMGA1UEAwwMVmV4byB0ZXN0IENBMCAXDTAwMDEwMTAwMDAwMFoYDzIxMjUw
MTAxMDAwMDAwWjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggq
hkjOPQMBBwNCAAQkbabKe2c2ftgf+u5JlTl/ZH71KGBg9VJLzUUJYPb02Qdd2cAj
3am1DyptvAfLwFMVJI0PU3qR4hGvYk0VT4nHo0EwPzAMBgNVHRMBAf8EAjAAMBMG
A1UdJQQMMAoGCCsGAQUFBwMBMBoGA1UdEQQTMBGCCWxvY2FsaG9zdIcEfwAAATAK
BggqhkjOPQQDAgNJADBGAiEAm7aLbcTITaEGg/P3qcvIryz8lRRFAnyKWElV9eJw
9lwCIQD1ytPQF+ZX7qTkHyw+B+Zk5LuHlyYZzAGFc6xKKeRyzw==
-----END CERTIFICATE-----
)";

const char* const OtherHostCertificate = R"(-----BEGIN CERTIFICATE-----
MIIBcjCCARigAwIBAgIUcq8B/fz3A8ATxjhNT5GAXj8Q0KkwCgYIKoZIzj0EAwIw
FzEVMBMGA1UEAwwMVmV4byB0ZXN0IENBMCAXDTAwMDEwMTAwMDAwMFoYDzIxMjUw
MTAxMDAwMDAwWjAYMRYwFAYDVQQDDA1vdGhlci5pbnZhbGlkMFkwEwYHKoZIzj0C
AQYIKoZIzj0DAQcDQgAEJG2myntnNn7YH/ruSZU5f2R+9ShgYPVSS81FCWD29NkH
XdnAI92ptQ8qbbwHy8BTFSSND1N6keIRr2JNFU+Jx6M/MD0wDAYDVR0TAQH/BAIw
ADATBgNVHSUEDDAKBggrBgEFBQcDATAYBgNVHREEETAPgg1vdGhlci5pbnZhbGlk
MAoGCCqGSM49BAMCA0gAMEUCIAetc0CAEObxwdfEB6wWY8JXV05ZT9YbQXWy/ns/
hqGcAiEAnDDPhed9Iuv1tdOIYni4/nxLGV4DHKNp/Jp8CEGK0gA=
-----END CERTIFICATE-----
)";

const char* const SelfSignedCertificate = R"(-----BEGIN CERTIFICATE-----
MIIBbTCCAROgAwIBAgIUbS8uA69NbQs7BWM2dcs/bSU6qHQwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTAwMDEwMTAwMDAwMFoYDzIxMjUwMTAx
MDAwMDAwWjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAAQkbabKe2c2ftgf+u5JlTl/ZH71KGBg9VJLzUUJYPb02Qdd2cAj3am1
DyptvAfLwFMVJI0PU3qR4hGvYk0VT4nHo0EwPzAMBgNVHRMBAf8EAjAAMBMGA1Ud
JQQMMAoGCCsGAQUFBwMBMBoGA1UdEQQTMBGCCWxvY2FsaG9zdIcEfwAAATAKBggq
hkjOPQQDAgNIADBFAiEAppNPYREKq9+TI7+vOMEre3ruyyG0lggoMvl/xWHR+WAC
IEFKxNlO+IOi/je/J67hrxG5/m06eyRHdwOcXhDQRB3B
-----END CERTIFICATE-----
)";

const char* const Key = R"(-----BEGIN EC PRIVATE KEY-----
MHcCAQEEIDI6Xe/ItsXhrpLIKX4OqSAtQUBaMmKKWRKPovcQwmuRoAoGCCqGSM49
AwEHoUQDQgAEJG2myntnNn7YH/ruSZU5f2R+9ShgYPVSS81FCWD29NkHXdnAI92p
tQ8qbbwHy8BTFSSND1N6keIRr2JNFU+Jxw==
-----END EC PRIVATE KEY-----
)";

class Front {
public:
    Front(quint16 serverPort, const char* certificate)
        : m_listener(new Listener(serverPort, certificate))
    {
        m_listener->moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(m_listener, [this] { m_listener->listen(QHostAddress::LocalHost); },
                                  Qt::BlockingQueuedConnection);
    }
    ~Front()
    {
        QMetaObject::invokeMethod(m_listener, [this] { delete m_listener; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    Front(const Front&) = delete;
    Front& operator=(const Front&) = delete;

    QString baseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(m_listener->serverPort()); }
    // Connections accepted.
    int connections() const { return m_listener->connections.loadAcquire(); }

private:
    class Listener : public QTcpServer {
    public:
        Listener(quint16 serverPort, const char* certificate)
            : m_serverPort(serverPort)
            , m_certificate(QByteArray(certificate))
            , m_key(QByteArray(Key), QSsl::Ec)
        {
        }
        QAtomicInt connections;

    protected:
        void incomingConnection(qintptr descriptor) override
        {
            connections.ref();
            auto* tls = new QSslSocket(this);
            if (!tls->setSocketDescriptor(descriptor)) {
                delete tls;
                return;
            }
            tls->setLocalCertificate(m_certificate);
            tls->setPrivateKey(m_key);
            auto* plain = new QTcpSocket(tls);
            // The server hears of the connection only once TLS holds.
            connect(tls, &QSslSocket::encrypted, tls, [this, tls, plain] {
                plain->connectToHost(QHostAddress::LocalHost, m_serverPort);
                plain->write(tls->readAll());
            });
            connect(tls, &QSslSocket::readyRead, tls, [tls, plain] {
                if (plain->state() != QAbstractSocket::UnconnectedState)
                    plain->write(tls->readAll());
            });
            connect(plain, &QTcpSocket::readyRead, tls, [tls, plain] { tls->write(plain->readAll()); });
            connect(plain, &QTcpSocket::disconnected, tls, [tls] { tls->disconnectFromHost(); });
            connect(tls, &QSslSocket::disconnected, tls, &QObject::deleteLater);
            connect(tls, &QSslSocket::errorOccurred, tls, [tls](QAbstractSocket::SocketError error) {
                if (error != QAbstractSocket::RemoteHostClosedError)
                    tls->deleteLater();
            });
            tls->startServerEncryption();
        }

    private:
        const quint16 m_serverPort;
        const QSslCertificate m_certificate;
        const QSslKey m_key;
    };

    QThread m_thread;
    Listener* m_listener;
};

} // namespace TestTls
