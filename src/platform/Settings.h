// Compiled-in settings and their overrides: every environment variable named
// VEXO_... is read through value(), so tests and the demo point the client at
// 127.0.0.1. The service clients' keys (app/AppSettings) use value() too.
#pragma once

#include <QString>

namespace Settings {

// "host" or "host:port" of the in-network and out-of-network CMS entry
// (VEXO_CMS_IN_HOST, VEXO_CMS_OUT_HOST); port 8098 when none is given.
QString cmsInHost();
QString cmsOutHost();

QString CMSInNetworkEntranceUrl();    // http://<in host>/qv_cms_app_in/qv_cms_view/tolven20/n1_a.php
QString CMSOutOfNetworkEntranceUrl(); // http://<out host>/qv_cms_app_out/qv_cms_view/tolven20/n1_a.php

inline constexpr int CMSDefaultPort = 8098;
inline constexpr const char* ClientVersion = "3.1.0.PAD.TOLVEN.QX02.RELEASE";
inline constexpr const char* ClientUserAgent = "qv_pad/ipad/1.0.0";

// The secure store forced (VEXO_SECURE_STORE: "memory" keeps secrets in memory); "" when unset.
QString secureStore();
// libmpv's audio output (VEXO_AUDIO, "null" for none); "" for the system's.
QString audioOutput();
// Whether the test probe runs (VEXO_TEST_PROBE is "1").
bool testProbe();

// Looks up VEXO_<name>; fallback when unset or empty.
QString value(const char* name, const QString& fallback);

} // namespace Settings
