/*
 * Keeps one process-wide pointer to the installed AppLinks. When none is installed, it falls back
 * to a static NoLinks whose every link logs through missing and makes nothing. LoginSheetHandle
 * presents a sheet through whichever links are current at that moment. It holds the sheet in a
 * QPointer, so a sheet deleted elsewhere reads as null.
 */
#include "Common/AppLinks.h"

#include "platform/LogCategories.h"
#include "uikit/ViewController.h"

#include <QCoreApplication>
#include <utility>

namespace {

// The links before any are installed: each logs and makes nothing.
class NoLinks final : public AppLinks {
public:
    ViewController* makeMenuScreen(const FancyItemObjectPtr&, NetRequestClient*) override
    {
        return none("makeMenuScreen");
    }
    ViewController* makeSearchScreen() override { return none("makeSearchScreen"); }
    ViewController* makeRemoteControlScreen(const DeviceObjectPtr&) override
    {
        return none("makeRemoteControlScreen");
    }
    ViewController* makeLiveScreen(NetRequestClient*, const LiveScreenRequest&) override
    {
        return none("makeLiveScreen");
    }
    ViewController* makeSearchResults(NetRequestClient*, const QString&, const QString&) override
    {
        return none("makeSearchResults");
    }
    ViewController* presentLoginSheet(ViewController*, NetRequestClient*, ViewController*,
                                      std::function<void(ViewController*)>) override
    {
        return none("presentLoginSheet");
    }
    void closeLoginSheet(ViewController*) override { missing("closeLoginSheet"); }
    ShareSettings shareSettings() override
    {
        missing("shareSettings");
        return {};
    }
    ShareClient* shareClient() override { return none("shareClient"); }
    WebView* makeWebView() override { return none("makeWebView"); }
    void presentFeedback(ViewController*) override { missing("presentFeedback"); }
    // Without installed links, the download code counts as visible and the version is the
    // application's own.
    bool qrCodeVisible() override
    {
        missing("qrCodeVisible");
        return true;
    }
    QString shortVersion() override
    {
        missing("shortVersion");
        return QCoreApplication::applicationVersion();
    }

private:
    // Logs the use; a null of any pointer type.
    static std::nullptr_t none(const char* link)
    {
        missing(link);
        return nullptr;
    }
};

// A function-local static keeps the pointer null until the first install, whatever the order of
// static initialisation.
AppLinks*& installed()
{
    static AppLinks* links = nullptr;
    return links;
}

} // namespace

AppLinks& AppLinks::current()
{
    // NoLinks is built on the first call and outlives any install, so current always returns a
    // usable object.
    static NoLinks none;
    AppLinks* links = installed();
    return links ? *links : none;
}

// std::exchange hands back the previous links, so a caller can reinstate them later.
AppLinks* AppLinks::install(AppLinks* links) { return std::exchange(installed(), links); }

void AppLinks::missing(const char* link) { qCWarning(lcLinks, "no link installed: %s", link); }

void LoginSheetHandle::present(ViewController* fromVC, NetRequestClient* client, ViewController* presenter,
                               QObject* owner, std::function<void()> onBack)
{
    m_sheet = AppLinks::current().presentLoginSheet(
        fromVC, client, presenter,
        [owner = QPointer<QObject>(owner), onBack = std::move(onBack)](ViewController* sheet) {
            if (owner && onBack)
                onBack();
            if (sheet)
                AppLinks::current().closeLoginSheet(sheet);
        });
}

void LoginSheetHandle::close()
{
    if (m_sheet)
        AppLinks::current().closeLoginSheet(m_sheet);
}

ViewController* LoginSheetHandle::sheet() const { return m_sheet; }

// A sheet that is still alive but no longer has a presenter counts as not presented.
bool LoginSheetHandle::isPresented() const { return m_sheet && m_sheet->presentingViewController(); }
