/*
 * Checks that the two CMS entrance URLs take their host from VEXO_CMS_IN_HOST and
 * VEXO_CMS_OUT_HOST, that the in-network host without a port gets :8098, and that a port given in
 * the variable is used as written.
 */
#include "platform/Settings.h"

#include <gtest/gtest.h>

namespace {

// Sets a variable for one scope and unsets it on exit; a value set before the guard is not
// restored.
struct EnvGuard {
    QByteArray name;
    explicit EnvGuard(const char* n, const char* v) : name(n) { qputenv(n, v); }
    ~EnvGuard() { qunsetenv(name.constData()); }
};

TEST(Settings, EntryHostsFollowEnvironment)
{
    {
        EnvGuard in("VEXO_CMS_IN_HOST", "127.0.0.1");
        EnvGuard out("VEXO_CMS_OUT_HOST", "127.0.0.1:9000");
        EXPECT_EQ(Settings::CMSInNetworkEntranceUrl(),
                  "http://127.0.0.1:8098/qv_cms_app_in/qv_cms_view/tolven20/n1_a.php");
        EXPECT_EQ(Settings::CMSOutOfNetworkEntranceUrl(),
                  "http://127.0.0.1:9000/qv_cms_app_out/qv_cms_view/tolven20/n1_a.php");
    }
    // With both guards gone the in-network URL falls back to its default host, but it keeps port
    // 8098 and the same path.
    EXPECT_TRUE(Settings::CMSInNetworkEntranceUrl().endsWith(":8098/qv_cms_app_in/qv_cms_view/tolven20/n1_a.php"));
}

} // namespace
