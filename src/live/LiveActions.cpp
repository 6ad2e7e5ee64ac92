// The live screen's actions beyond playing: the favourite button, deleting
// from the favourites page, pushing what plays to a set-top box, the share
// sheet and the login sheet.
#include "live/LiveActions.h"

#include "Common/AppConfig.h"
#include "Common/AppLinks.h"
#include "Common/ShareMethods.h"
#include "live/LiveViewController.h"
#include "multiscreen/BoxAddress.h"
#include "net/NetRequestClient.h"
#include "net/NetRequestComData.h"
#include "platform/NotificationCenter.h"
#include "player/BasePlayer.h"
#include "screenkit/CollectEditing.h"
#include "screenkit/ShareClient.h"
#include "uikit/AlertView.h"
#include "uikit/NavigationController.h"
#include "uikit/ViewHelpers.h"
#include "uikit/Window.h"

#include <cmath>

namespace LiveActions {

// The programme is only checked for null. The answer rests on the day's index in the guide. For
// example, a day at index 2 gives true, at index 4 gives false, and a day not found (index −1)
// gives false.
bool isThreeDayBefore(const QList<DayProgramsObjectPtr>& guide, const DayProgramsObjectPtr& day,
                      const ProgramObjectPtr& programme)
{
    if (!day || !programme)
        return false;
    const qsizetype position = guide.indexOf(day);
    return position >= 0 && position <= 3;
}

qint64 pushStartPosition(double seconds)
{
    // NaN, either infinity and any negative position give 0. Other values are capped at 9e15 and
    // then truncated. So 12.9 gives 12, and 1e20 gives 9000000000000000, which stays within
    // qint64.
    if (!std::isfinite(seconds) || seconds < 0)
        return 0;
    // Far beyond any programme; keeps the conversion defined.
    return qint64(std::trunc(std::min(seconds, 9.0e15)));
}

QVariantMap addCollectParameters(const ItemObjectPtr& channel)
{
    // Index, played time and length always go as empty strings. A null channel also leaves the id
    // and the name empty.
    return {
        {QStringLiteral("qvs_func"), QStringLiteral("add_collect")},
        {QStringLiteral("qvs_collect_type"), QStringLiteral("collect")},
        {QStringLiteral("qvs_video_id"), channel ? channel->video_id : QString()},
        {QStringLiteral("qvs_video_type"), QStringLiteral("1")},
        {QStringLiteral("qvs_video_name"), channel ? channel->name() : QString()},
        {QStringLiteral("qvs_video_index"), QString()},
        {QStringLiteral("qvs_played_time"), QString()},
        {QStringLiteral("qvs_time_len"), QString()},
    };
}

QString shareText(const QString& channelName, const ProgramObjectPtr& programme, const QString& link)
{
    // A programme whose text is "X" adds "（X节目）". No programme, or an empty text, adds an empty
    // string.
    const QString part = programme && !programme->text.isEmpty()
        ? QStringLiteral("（%1节目）").arg(programme->text)
        : QString();
    // One pass over the format: a "%1" inside a name stays as it is.
    return QStringLiteral("我正在使用Vexo PAD客户端观看%1%2，马上下载Vexo PAD客户端，把电视装进口袋！"
                          "一起分享好看的节目，下载地址：%3")
        .arg(channelName, part, link);
}

QStringList sharePlatforms(bool qqInstalled)
{
    // The sheet shows the platforms in this order, so qzone, when present, is always last.
    QStringList platforms{QStringLiteral("wxsession"), QStringLiteral("wxtimeline"), QStringLiteral("sina"),
                          QStringLiteral("renren")};
    if (qqInstalled)
        platforms << QStringLiteral("qzone");
    return platforms;
}

} // namespace LiveActions

using namespace LiveActions;

// ---- favourite button ----

void LiveViewController::addOrRemoveCollect()
{
    // Without a login only the login sheet opens, and the button keeps its state.
    if (!isLoggedIn()) {
        gotoLogin();
        return;
    }
    if (!m_collectBtn)
        return;
    // The button flips at once and is locked against taps. Each path below unlocks it again.
    m_collectBtn->setSelected(!m_collectBtn->isSelected());
    UI::setUserInteractionEnabled(m_collectBtn, false);
    // A known favourite entry means this tap removes it. deleteCollect unlocks the button when its
    // own reply comes.
    if (m_nowCollectObj) {
        deleteCollect(m_nowCollectObj, true);
        return;
    }

    // The reply changes what was asked for, whatever plays by then.
    const ItemObjectPtr channel = nowSelectedChannelObj();
    // Channel, mode and user are read now, because the reply may come after another channel or
    // another login is chosen.
    const QString mode = channel ? channel->channel_mode_value : QString();
    const QString userId = comData().loggedInUserId();
    // On failure: unlock the button, reset its state through updateNowCollectStatus, then show the
    // failure toast.
    const auto failed = [this] {
        if (m_collectBtn)
            UI::setUserInteractionEnabled(m_collectBtn, true);
        updateNowCollectStatus();
        showToast(CollectAddFailedToast);
    };
    client().requestAPIType(
        RequestAPITypeAddCollect, addCollectParameters(channel), this,
        [this, channel, mode, userId, failed](const HttpOperationPtr&, const QVariant& result) {
            // A reply that arrives under a different logged-in user only unlocks and refreshes. It
            // touches no stored list.
            if (comData().loggedInUserId() != userId) {
                // Logged out (or another user) meanwhile: the list is not that user's.
                if (m_collectBtn)
                    UI::setUserInteractionEnabled(m_collectBtn, true);
                updateNowCollectStatus();
                return;
            }
            // A result that is not a RecordList counts as an empty reply, and so as a failure.
            const RecordList records = result.typeId() == QMetaType::fromType<RecordList>().id()
                ? result.value<RecordList>()
                : RecordList();
            if (records.isEmpty()) {
                failed();
                return;
            }
            if (m_collectBtn)
                UI::setUserInteractionEnabled(m_collectBtn, true);
            showToast(CollectAddedToast);
            // The first record is taken as the new entry. If it is not an ItemObject, nothing is
            // stored locally and the whole list is fetched instead.
            const auto added = std::dynamic_pointer_cast<ItemObject>(records.first());
            if (added) {
                if (channel)
                    added->video_img_h = !channel->video_img_h.isEmpty() ? channel->video_img_h : channel->img_h;
                added->channel_mode_value = mode;
                // The request asked for type "1": an entry without one is still kept.
                if (added->video_type.isEmpty())
                    added->video_type = QStringLiteral("1");
                // The stored list is copied, the new entry put at its front, the copy written
                // back, and then listeners are told to reload.
                ItemList stored = comData().collectsArray();
                stored.insert(0, added);
                comData().setCollectsArray(&stored);
                NotificationCenter::defaultCenter().postNotificationName(ReloadCollectDataNotification);
            }
            // No entry, or an entry still without an image, means the full list is fetched again.
            if (!added || added->video_img_h.isEmpty())
                askForCollectList();
        },
        [failed](const HttpOperationPtr&, const NetError&) { failed(); });
}

void LiveViewController::askForCollectList()
{
    // A fetch callback set on the screen takes precedence over the window root.
    if (m_requestCollectData) {
        m_requestCollectData();
        return;
    }
    // The tab bar at the window's root fetches the whole list.
    Window* window = Window::keyWindow();
    // The method is invoked by name. A root without an invokable requestCollectData makes the call
    // return false and do nothing.
    if (ViewController* root = window ? window->rootViewController() : nullptr)
        QMetaObject::invokeMethod(root, "requestCollectData");
}

// ---- deleting ----

void LiveViewController::deleteCollectBy(const ItemObjectPtr& item)
{
    // The item is kept until the alert answers, since the click handler gets only an index.
    m_collectViewDelObj = item;
    auto* alert = new AlertView(CollectEditing::DeleteOneTitle, CollectEditing::DeleteOneMessage, nullptr,
                                QStringLiteral("取消"),
                                {QStringLiteral("确定")});
    alert->setTag(DeleteCollectAlertTag);
    // Both are held weakly, so a click after the screen or the alert is gone does nothing.
    QPointer<LiveViewController> self(this);
    QPointer<AlertView> weakAlert(alert);
    alert->onClick = [self, weakAlert](int index) {
        if (self)
            self->clickedButtonAtIndex(weakAlert, index);
    };
    alert->show();
}

void LiveViewController::clickedButtonAtIndex(AlertView* alert, int buttonIndex)
{
    // Only index 1 on this alert's tag deletes. Any other index, another alert, or a null alert
    // does nothing.
    if (!alert || alert->tag() != DeleteCollectAlertTag || buttonIndex != 1)
        return;
    deleteCollect(m_collectViewDelObj, false);
}

// Sends the deletion of favourite. The reply removes that very entry (its id,
// read now) from the stored list, whatever the screen shows by then.
void LiveViewController::deleteCollect(const ItemObjectPtr& favourite, bool fromButton)
{
    // The id and the user are read now. The reply is checked against them, not against whatever is
    // current by then.
    const QString id = favourite ? favourite->id : QString();
    const QString userId = comData().loggedInUserId();
    // The button is unlocked only for a deletion it started. The pending page entry is cleared
    // only if it is still this one, so a newer choice survives.
    const auto done = [this, favourite, id, userId, fromButton](bool accepted) {
        if (fromButton && m_collectBtn)
            UI::setUserInteractionEnabled(m_collectBtn, true);
        if (!fromButton && m_collectViewDelObj == favourite)
            m_collectViewDelObj = nullptr;
        // Under a changed user, only the button state is refreshed: no toast, and no change to the
        // list.
        if (comData().loggedInUserId() != userId) {
            // Logged out (or another user) meanwhile: the stored list is not the one asked about.
            updateNowCollectStatus();
            return;
        }
        if (!accepted) {
            if (fromButton)
                updateNowCollectStatus();
            showToast(CollectEditing::DeleteOneFailed);
            return;
        }
        showToast(CollectEditing::DeleteOneDone);
        // Removes the entry with the id read before the request, so a different entry shown
        // meanwhile is untouched.
        CollectEditing::forgetDeletedCollect(comData(), id);
    };
    CollectEditing::deleteCollects(client(), id, this, done);
}

// ---- push to a box ----

bool LiveViewController::isThreeDayBefore() const
{
    return LiveActions::isThreeDayBefore(nowLookBackDayObjsArray(), playingLookBackDayObj(), playingProgramObj());
}

BoxCommands* LiveViewController::boxCommands()
{
    // Made once, on first use, with the screen as its parent.
    if (!m_boxCommands)
        m_boxCommands = new BoxCommands(this);
    return m_boxCommands;
}

void LiveViewController::pushVideoToBoxBy(const DeviceObjectPtr& device)
{
    // Toasts and the loading view go on the control overlay when there is one, otherwise on the
    // screen's view.
    QWidget* overlay = m_playerControlView ? static_cast<QWidget*>(m_playerControlView) : view();
    if (isThreeDayBefore()) {
        ShareMethods::showToastBy(PushTooOldToast, overlay);
        return;
    }
    // Only an address that reads as a box's control address is ever asked.
    const QString ctrlIps = device ? device->ctrl_ips() : QString();
    const VideoInfoObjectPtr info = m_flow->nowVideoInfoObj();
    // Stops with the invalid toast when the address does not parse, when no video information is
    // known, or when its service id is empty.
    if (!BoxAddress::fromCtrlIps(ctrlIps) || !info || info->service_id.isEmpty()) {
        ShareMethods::showToastBy(PushInvalidToast, overlay);
        return;
    }

    PlayVideoOrder order;
    order.video_id = nowSelectedChannelObj() ? nowSelectedChannelObj()->video_id : QString();
    order.service_id = info->service_id;
    // A guide programme makes a past-programme order carrying day, begin, length and start second.
    // A live channel sends only the ids.
    if (playingLookBackDayObj() && playingProgramObj()) {
        order.pastProgramme = true;
        order.day = playingLookBackDayObj()->day;
        order.begin = playingProgramObj()->begin;
        order.time_len = playingProgramObj()->time_len;
        // The player's time is truncated to whole seconds, for example 61.7 gives 61. No player
        // gives 0.
        order.currentTime = double(pushStartPosition(m_player ? m_player->currentTime() : 0.0));
    }

    AppConfig::shareConfig().showLoadingViewIntoSuperView(overlay, PushingWord);
    // The overlay may be gone when the box answers, so it is held weakly and the loading view is
    // hidden only if it still exists.
    QPointer<QWidget> weakOverlay(overlay);
    const DeviceObjectPtr box = device;
    boxCommands()->playVideo(ctrlIps, order, [this, weakOverlay, box](bool ok) {
        if (weakOverlay)
            AppConfig::shareConfig().hiddenLoadingViewBySuperView(weakOverlay);
        if (!ok) {
            ShareMethods::showToastBy(PushFailedToast, weakOverlay);
            return;
        }
        // On success: mark the screen as connected to a box, leave full screen, then push a
        // remote-control screen for that box if there is a navigation controller and the screen
        // can be made.
        m_isMultiConnected = true;
        fullScreen(false);
        NavigationController* nav = navigationController();
        if (!nav)
            return;
        if (ViewController* remote = AppLinks::current().makeRemoteControlScreen(box))
            nav->pushViewController(remote, true);
    });
}

// ---- share ----

void LiveViewController::shareToSNS()
{
    // A share client set on the screen takes precedence over the app's shared one.
    ShareClient* share = m_shareClient ? m_shareClient : AppLinks::current().shareClient();
    if (!share)
        return;
    const ShareSettings settings = AppLinks::current().shareSettings();
    ShareClient::IconSheet sheet;
    sheet.appKey = settings.appKey;
    sheet.text = shareText(nowSelectedChannelObj() ? nowSelectedChannelObj()->name() : QString(), playingProgramObj(),
                           settings.url);
    sheet.imageName = QStringLiteral("icon-76");
    sheet.platforms = sharePlatforms(share->isQQInstalled());
    sheet.landscapeOnly = true;
    sheet.toastInCentre = true;
    sheet.directShare = isDirectShareInIconActionSheet();
    share->presentSnsIconSheetView(this, sheet);
}

// ---- login ----

void LiveViewController::gotoLogin()
{
    // Presents the login sheet only when it is not already shown, so repeated taps open one sheet.
    if (!m_login.isPresented())
        m_login.present(this, m_client, this, this);
}

void LiveViewController::dismissPresentLoginVC()
{
    m_login.close();
}
