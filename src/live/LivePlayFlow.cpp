// The live screen's play flow: the seven-day guide and the programme another
// screen passed, the video information and the quality, the play URL, the
// reactions to the player's states and to the overlay's and radio panel's
// requests, the next programme and the resume after a network break.
#include "live/LivePlayFlow.h"

#include "Common/AppConfig.h"
#include "Common/RemindPage.h"
#include "screenkit/LiveLogic.h"
#include "model/PSMediaObject.h"
#include "net/NetRequestClient.h"
#include "net/NetRequestComData.h"
#include "net/PollingManager.h"
#include "platform/Settings.h"
#include "player/BasePlayer.h"
#include "player/GuideDays.h"
#include "player/PlayerBufferView.h"
#include "player/PlayerTopBar.h"
#include "platform/Clock.h"
#include "uikit/NavigationController.h"
#include "uikit/Window.h"

#include <QDateTime>
#include <QTimer>
#include <QUrl>
#include <cmath>

namespace {

// A null string becomes an empty one, so a field that was never set is still sent as a string.
QString valueOr(const QString& value)
{
    return value.isNull() ? QString("") : value;
}

// Play URLs go to the player only as http or https with a host.
bool isPlayableUrl(const QString& url)
{
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !parsed.host().isEmpty();
}

bool isRunning(const RequestHandlePtr& request)
{
    // Running means a handle exists and is neither finished nor cancelled.
    return request && !request->isFinished() && !request->isCancelled();
}

// The device time zone's offset from GMT in whole hours, truncated toward zero.
QString timeZoneHours()
{
    // For example, UTC+5:30 gives 19800 / 3600 = 5, and UTC−3:30 gives −3.
    return QString::number(QDateTime::currentDateTime().offsetFromUtc() / 3600);
}

} // namespace

// ---- pure rules ----

QString LivePlayFlow::defaultMediaType(const QList<IndexMediaObjectPtr>& media, bool wifi,
                                             const QString& current)
{
    // An empty list keeps the current quality. A single medium is taken whatever its type.
    if (media.isEmpty())
        return current;
    if (media.size() == 1)
        return media.first() ? media.first()->type() : current;
    // Over Wi-Fi the search runs hd, std, low; otherwise low, std, hd. A key matches only
    // all-lower or all-upper spelling, and the medium's own spelling is returned. For example,
    // [STD, HD] off Wi-Fi gives "STD". If no medium matches, the current quality is kept.
    static const QStringList rising{QStringLiteral("low"), QStringLiteral("std"), QStringLiteral("hd")};
    QStringList order = rising;
    if (wifi)
        std::reverse(order.begin(), order.end());
    for (const QString& key : std::as_const(order))
        for (const IndexMediaObjectPtr& medium : media)
            if (medium && (medium->type() == key || medium->type() == key.toUpper()))
                return medium->type();
    return current;
}

LivePlayFlow::Choice LivePlayFlow::nextPlayableProgramme(const QList<DayProgramsObjectPtr>& guide,
                                                                     const DayProgramsObjectPtr& day,
                                                                     const ProgramObjectPtr& program)
{
    // A missing day or programme, or one not found by identity in the guide, gives an empty
    // choice.
    if (!day || !program)
        return {};
    const std::optional<int> d = GuideDays::indexOfRecord(guide, day);
    const std::optional<int> p = d ? GuideDays::indexOfRecord(day->item(), program) : std::nullopt;
    if (!p)
        return {};
    Choice candidate;
    // Takes the next programme of the same day, else the first of the next day. value(0) yields
    // null for an empty next day.
    if (*p + 1 < day->item().size()) {
        candidate = {day, day->item().at(*p + 1)};
    } else if (*d + 1 < guide.size()) {
        const DayProgramsObjectPtr next = guide.at(*d + 1);
        if (next)
            candidate = {next, next->item().value(0)};
    }
    // The candidate must pass GuideDays::isPlayable. After the last programme of the last day the
    // choice is empty.
    if (!candidate.program || !GuideDays::isPlayable(candidate.program.get()))
        return {};
    return candidate;
}

QList<DayProgramsObjectPtr> LivePlayFlow::guideDaysOf(const QVariant& result)
{
    if (result.typeId() != QMetaType::fromType<RecordList>().id())
        return {};
    const RecordList& records = *static_cast<const RecordList*>(result.constData());
    // recordsOf keeps only days. If any record is something else the counts differ and the guide
    // is empty. For example, seven records that are all days give seven days.
    const QList<DayProgramsObjectPtr> days = recordsOf<DayProgramsObject>(result);
    // A list holding anything but days (a day's programmes, say) is no guide.
    return days.size() == records.size() ? days : QList<DayProgramsObjectPtr>();
}

QVariantMap LivePlayFlow::playParameters() const
{
    const ItemObjectPtr channel = m_choice.channel;
    QVariantMap parameters{
        {QStringLiteral("qvs_func"), QStringLiteral("apply_play_video")},
        {QStringLiteral("qvs_video_id"), channel ? valueOr(channel->video_id) : QString("")},
        {QStringLiteral("qvs_video_type"), QStringLiteral("1")},
        {QStringLiteral("qvs_video_index"), QStringLiteral("0")},
        {QStringLiteral("qvs_media_assets_id"), channel ? valueOr(channel->media_assets_id) : QString("")},
        {QStringLiteral("qvs_category_id"), channel ? valueOr(channel->category_id) : QString("")},
        {QStringLiteral("qvs_quality"), valueOr(m_mediaType)},
        // The logged-in user, else the device identifier.
        {QStringLiteral("qvs_user_id"), valueOr(client().comData().uuid())},
    };
    // Only a programme adds day, begin and length. Live requests go without them.
    if (m_choice.program) {
        parameters.insert(QStringLiteral("qvs_day"),
                          m_choice.day ? valueOr(m_choice.day->day) : QString(""));
        parameters.insert(QStringLiteral("qvs_begin"), valueOr(m_choice.program->begin));
        parameters.insert(QStringLiteral("qvs_time_len"), valueOr(m_choice.program->time_len));
    }
    return parameters;
}

LivePlayFlow::LivePlayFlow(Screen& screen, QObject* parent)
    : QObject(parent)
    , m_screen(screen)
{
    // std::exchange empties the hold before guideArrived runs, so a held guide is delivered once.
    m_heldGuideTimer.setSingleShot(true);
    connect(&m_heldGuideTimer, &QTimer::timeout, this, [this] {
        if (m_heldGuide)
            guideArrived(*std::exchange(m_heldGuide, std::nullopt));
    });
    m_programmeListTimer.setSingleShot(true);
    // The days waiting for the programme list are taken and cleared in the same step.
    connect(&m_programmeListTimer, &QTimer::timeout, this, [this] {
        if (PlayerTimeShifftView* list = programmeList())
            fillProgrammeList(list, std::exchange(m_programmeListDays, {}));
    });
}

LivePlayFlow::~LivePlayFlow() = default;

void LivePlayFlow::setPlayerViews(BasePlayer* player, PlayerControlView* overlay, ActivityIndicatorView* radioBusy)
{
    m_player = player;
    m_playerControlView = overlay;
    m_broadCastIndicatorView = radioBusy;
}

void LivePlayFlow::setGuideViews(LookBackView* lookback, BroadCastInfoView* radio)
{
    m_lookbackView = lookback;
    m_broadCastInfoView = radio;
}

bool LivePlayFlow::isLoggedIn() const
{
    return client().comData().isLoggedIn();
}

PlayerTimeShifftView* LivePlayFlow::programmeList() const
{
    return m_playerControlView ? m_playerControlView->timeShifftTable() : nullptr;
}

void LivePlayFlow::cancelRequests()
{
    // All three outstanding requests are cancelled; a null handle is skipped.
    for (const RequestHandlePtr& request : {m_getVideoInfoRequest, m_getVideoUrlRequest, m_getPlayBillsReqeust})
        if (request)
            request->cancel();
}

// ---- choosing what plays ----

void LivePlayFlow::replaceChoice(UserChoice next)
{
    // The serial rises with every choice, even of the same channel. Play URL replies compare
    // against it, so any later choice makes earlier replies stale.
    next.serial = m_choice.serial + 1;
    // A start offset and a position saved at a network break belong to the
    // programme they came with.
    if (!next.program || next.program != m_startedTimeProgram) {
        m_started_time_len = 0;
        m_startedTimeProgram = nullptr;
    }
    if (next.program != m_beforeNetworkBreakProgram) {
        m_beforeNetworkBreakTime = 0;
        m_beforeNetworkBreakProgram = nullptr;
    }
    // Every new choice drops a wait for the guide and any offset not yet sought to.
    m_playAwaitsGuide = false;
    m_requestedStartOffset = 0;
    m_choice = std::move(next);
}

void LivePlayFlow::setNowSelectedChannelObj(const ItemObjectPtr& channel)
{
    // A live channel: no day, no programme, nothing passed.
    replaceChoice({channel, nullptr, nullptr, nullptr});
}

void LivePlayFlow::setPlaying(const DayProgramsObjectPtr& day, const ProgramObjectPtr& program)
{
    // Keeps the current channel; a null day and programme mean live.
    replaceChoice({m_choice.channel, day, program, nullptr});
}

void LivePlayFlow::choosePassedProgramme(const ItemObjectPtr& channel, const ProgramObjectPtr& programme)
{
    if (!programme) {
        setNowSelectedChannelObj(channel);
        return;
    }
    // A new day record carries only the programme's day. matchPassedProgramme later puts in the
    // guide's own day and programme.
    auto day = std::make_shared<DayProgramsObject>();
    day->day = programme->day;
    replaceChoice({channel, day, programme, programme});
    // Set after replaceChoice, which would otherwise drop the offset because the programme differs
    // from the one stored before.
    m_started_time_len = programme->started_time_len;
    m_startedTimeProgram = programme;
}

void LivePlayFlow::markPlayingInPanels()
{
    // Both panels mark the chosen day and programme; nulls mark live.
    if (m_lookbackView)
        m_lookbackView->selectedDay(m_choice.day, m_choice.program);
    if (PlayerTimeShifftView* programmes = programmeList())
        programmes->selectedProgram(m_choice.program, m_choice.day);
}

// ---- the guide ----

void LivePlayFlow::dropGuide()
{
    // Cancels the guide request and discards a held guide or a pending list fill, so nothing from
    // the previous channel lands later.
    if (m_getPlayBillsReqeust)
        m_getPlayBillsReqeust->cancel();
    m_heldGuideTimer.stop();
    m_heldGuide.reset();
    m_programmeListTimer.stop();
    m_programmeListDays.clear();
    // The look-back panel's old days take a few milliseconds to go: they go
    // once the play request is on its way, or when the new guide answers.
    if (m_lookbackView && m_lookbackView->lookbackObjsArray().isEmpty())
        m_lookbackView->clearViewAndLoading();
    else if (m_lookbackView)
        m_oldGuideShown = true;
    if (PlayerTimeShifftView* programmes = programmeList())
        programmes->clearViewAndLoading();
}

void LivePlayFlow::clearOldGuide()
{
    // Runs once per flag; later calls do nothing.
    if (!m_oldGuideShown)
        return;
    m_oldGuideShown = false;
    if (m_lookbackView)
        m_lookbackView->clearViewAndLoading();
}

void LivePlayFlow::clearOldGuideLater()
{
    // Deferred one event-loop turn so the play request is sent before the panel work.
    if (m_oldGuideShown)
        QTimer::singleShot(0, this, [this] { clearOldGuide(); });
}

void LivePlayFlow::resetLookBackView()
{
    dropGuide();

    // The channel is captured: a reply that comes after the channel changed is dropped.
    const ItemObjectPtr channel = m_choice.channel;
    const QVariantMap parameters{
        {QStringLiteral("qvs_func"), QStringLiteral("get_playbill")},
        {QStringLiteral("qvs_video_id"), channel ? valueOr(channel->video_id) : QString("")},
        {QStringLiteral("qvs_video_type"), channel ? valueOr(channel->video_type) : QString("")},
        {QStringLiteral("qvs_time_zone"), timeZoneHours()},
        {QStringLiteral("qvs_mode"), QStringLiteral("relative")},
        {QStringLiteral("qvs_after_day"), QStringLiteral("0")},
        {QStringLiteral("qvs_before_day"), QStringLiteral("6")},
    };
    // A guide answers its channel's choice only.
    m_getPlayBillsReqeust = client().requestAPIType(
        RequestAPITypePlaybill, parameters, this,
        [this, channel](const HttpOperationPtr&, const QVariant& result) {
            if (m_choice.channel == channel)
                holdGuide(result);
        },
        [this, channel](const HttpOperationPtr&, const NetError&) {
            if (m_choice.channel == channel)
                guideFailed();
        });
}

// Filling the panels takes a few milliseconds of this thread. While the
// channel is still starting, the guide waits for its first picture on screen
// (or its failure), so that neither the play URL, libmpv's events nor that
// picture wait for the panels; at most GuideHoldMs. Otherwise it goes a turn
// later, after a video information reply already waiting.
void LivePlayFlow::holdGuide(const QVariant& result)
{
    // The latest result replaces any one still held, and the timer restarts.
    m_heldGuide = result;
    // A play request that waits for the guide is not a channel starting.
    const bool starting = m_playerControlView && !m_playAwaitsGuide
                          && m_playerControlView->statuView()->playerStatusType() == PlayerStatusTypeLoading;
    m_heldGuideTimer.start(starting ? GuideHoldMs : 0);
}

// A turn later: the picture's paint, or the flow that failed, ends first.
void LivePlayFlow::releaseHeldGuide()
{
    // Something held is delivered on the next event-loop turn instead of after the rest of
    // GuideHoldMs.
    if (m_heldGuide)
        m_heldGuideTimer.start(0);
}

void LivePlayFlow::guideArrived(const QVariant& result)
{
    // The old look-back days go before the new ones or the failure page appear.
    clearOldGuide();
    const QList<DayProgramsObjectPtr> days = guideDaysOf(result);
    // Any RecordList replaces the stored guide, even one that yields no days. In that case there
    // is no guide for the next programme either.
    if (result.typeId() == QMetaType::fromType<RecordList>().id())
        m_nowLookBackDayObjsArray = days;
    PlayerTimeShifftView* programmes = programmeList();
    if (days.isEmpty()) {
        guideFailed();
        return;
    }
    if (m_lookbackView)
        m_lookbackView->resetDataBy(m_choice.channel, days);
    // For a passed programme the list is filled at once, so matchPassedProgramme can mark the
    // programme in it. Otherwise the fill is deferred.
    if (programmes && m_choice.passed) {
        fillProgrammeList(programmes, days); // the passed programme is marked in it next
    } else if (programmes) {
        // The overlay's programme list, hidden until asked for, is filled a
        // turn later, so that a play URL reply waiting meanwhile goes first.
        m_programmeListDays = days;
        m_programmeListTimer.start(0);
    }
    if (m_choice.passed)
        matchPassedProgramme();
    if (m_lookbackView)
        RemindPage::hiddenAllRemindPage(m_lookbackView);
}

void LivePlayFlow::fillProgrammeList(PlayerTimeShifftView* list, const QList<DayProgramsObjectPtr>& days)
{
    // Fills the list, marks the current programme if any, then hides its loading and failure
    // pages.
    list->addDataWithArrry(days);
    if (m_choice.program)
        list->selectedProgram(m_choice.program, m_choice.day);
    RemindPage::hiddenAllRemindPage(list->lookbackContentScroll());
}

void LivePlayFlow::guideFailed()
{
    clearOldGuide();
    if (m_lookbackView)
        RemindPage::requestFailed(m_lookbackView);
    if (PlayerTimeShifftView* programmes = programmeList())
        RemindPage::requestFailed(programmes->lookbackContentScroll());
    // Without the guide a passed programme that lacks its day, start or length cannot be asked for.
    if (m_playAwaitsGuide) {
        m_playAwaitsGuide = false;
        showFailureAndReleaseGuide(PlayerStatusTypeRetry, PlayErrorText);
    }
}

bool LivePlayFlow::isGuideOnItsWay() const
{
    // On its way means the request is still running or its result is held by the timer.
    return isRunning(m_getPlayBillsReqeust) || m_heldGuide.has_value();
}

void LivePlayFlow::matchPassedProgramme()
{
    // The choice is matched by day string, then by begin string; the first match wins. Nulls
    // remain when nothing matches.
    const ProgramObjectPtr passed = m_choice.passed;
    m_choice.day = nullptr;
    m_choice.program = nullptr;
    for (const DayProgramsObjectPtr& day : std::as_const(m_nowLookBackDayObjsArray)) {
        if (day && day->day == passed->day) {
            m_choice.day = day;
            break;
        }
    }
    if (m_choice.day) {
        for (const ProgramObjectPtr& program : m_choice.day->item()) {
            if (program && program->begin == passed->begin) {
                m_choice.program = program;
                break;
            }
        }
    }
    // Only one toast is shown: the missing day, else the missing begin.
    if (!m_choice.day)
        m_screen.showToast(DayMissingToast);
    else if (!m_choice.program)
        m_screen.showToast(BeginMissingToast);
    // The guide's own record of the passed programme carries its start offset
    // on to later requests; a play request already sent keeps its own.
    if (m_startedTimeProgram == passed && m_choice.program) {
        m_startedTimeProgram = m_choice.program;
    } else if (m_startedTimeProgram == passed) {
        m_started_time_len = 0;
        m_startedTimeProgram = nullptr;
    }
    markPlayingInPanels();
    // Cleared after marking, so later guide replies do not match it again.
    m_choice.passed = nullptr;
    // The guide completes the same choice: a play request that waited for it goes now.
    if (m_playAwaitsGuide) {
        m_playAwaitsGuide = false;
        if (m_choice.program)
            requestPlayString();
        else
            showFailureAndReleaseGuide(PlayerStatusTypeRetry, PlayErrorText);
    }
}

// ---- video information and quality ----

void LivePlayFlow::requestVideoInfo()
{
    // Cancels the player and any play URL request and shows loading. A guide request is left
    // running.
    m_screen.updateNowCollectStatus();
    cancelPlayerAndCancelReqeustApplyUrlAndSetPlayStatus();
    if (m_getVideoInfoRequest)
        m_getVideoInfoRequest->cancel();
    // Quality resets to std for each channel. It stays std when the information request fails.
    m_mediaType = QStringLiteral("std");
    m_videoInfoRequested = true;

    const ItemObjectPtr channel = m_choice.channel;
    const QVariantMap parameters{
        {QStringLiteral("qvs_func"), QStringLiteral("get_video_info")},
        {QStringLiteral("qvs_video_id"), channel ? valueOr(channel->video_id) : QString("")},
        {QStringLiteral("qvs_video_type"), QStringLiteral("1")},
    };
    m_getVideoInfoRequest = client().requestAPIType(
        RequestAPITypeVideoInfo, parameters, this,
        [this, channel](const HttpOperationPtr&, const QVariant& result) {
            if (m_choice.channel == channel)
                videoInfoArrived(result);
        },
        [this, channel](const HttpOperationPtr&, const NetError&) {
            // On failure: no video information, one quality button with std, and the play request
            // is sent anyway.
            if (m_choice.channel != channel)
                return;
            m_nowVideoInfoObj = nullptr;
            if (m_playerControlView)
                m_playerControlView->createDefinitionButtonWithOtherMedia({m_mediaType},
                                                                                m_mediaType);
            requestPlayString();
        });
}

void LivePlayFlow::videoInfoArrived(const QVariant& result)
{
    // The first record, or null when there is none.
    m_nowVideoInfoObj = recordsOf<VideoInfoObject>(result).value(0);
    QStringList offered;
    // Only the first index's media are offered and chosen from.
    if (m_nowVideoInfoObj && !m_nowVideoInfoObj->indexObjectsArray.isEmpty()) {
        const VideoIndexObjectPtr first = m_nowVideoInfoObj->indexObjectsArray.first();
        const QList<IndexMediaObjectPtr> media = first ? first->mediaObjectsArray : QList<IndexMediaObjectPtr>();
        getDefaultMediaId(media);
        for (const IndexMediaObjectPtr& medium : media)
            if (medium)
                offered << medium->type();
    } else {
        // Without information, the single current quality is offered.
        offered << m_mediaType;
    }
    if (m_playerControlView)
        m_playerControlView->createDefinitionButtonWithOtherMedia(offered, m_mediaType);
    requestPlayString();
}

void LivePlayFlow::getDefaultMediaId(const QList<IndexMediaObjectPtr>& media)
{
    // The kept status: reading the interfaces afresh would hold up the play request.
    const bool wifi = AppConfig::shareConfig().keptNetworkStatus() == ReachableViaWiFi;
    m_mediaType = defaultMediaType(media, wifi, m_mediaType);
}

// ---- the play request ----

void LivePlayFlow::cancelPlayerAndCancelReqeustApplyUrlAndSetPlayStatus()
{
    // Resets readiness, the guide wait and the offset, and cancels the player and the URL request.
    // It does not touch the video information or guide requests.
    m_playerIsReady = false;
    m_playAwaitsGuide = false;
    m_requestedStartOffset = 0;
    if (m_player)
        m_player->cancel();
    if (m_getVideoUrlRequest)
        m_getVideoUrlRequest->cancel();
    // Live when there is no programme. The title is then the channel's name, otherwise the
    // programme's text.
    const bool live = !m_choice.program;
    const QString what = live ? (m_choice.channel ? m_choice.channel->name() : QString())
                              : m_choice.program->text;
    showStatus(PlayerStatusTypeLoading, QStringLiteral("即将播放：%1").arg(what));
    if (m_playerControlView) {
        m_playerControlView->topBar()->setTitle(what);
        m_playerControlView->bottomBar()->hiddenVideoSliderOrNot(live);
        // The times of what played before are not the new item's.
        m_playerControlView->bottomBar()->setVideoCurrentTime(0, 0);
    }
}

void LivePlayFlow::requestPlayString()
{
    // The request goes first, and clearing the old guide follows a turn later.
    sendPlayRequest();
    clearOldGuideLater();
}

void LivePlayFlow::sendPlayRequest()
{
    if (!m_playerControlView)
        return;
    cancelPlayerAndCancelReqeustApplyUrlAndSetPlayStatus();
    const bool radio = LiveLogic::isRadio(m_choice.channel);
    // With the out-of-network entrance, playing needs a login. A radio channel also swaps in the
    // panel's login button and stops its spinner.
    if (CMSEntranceUrl() == Settings::CMSOutOfNetworkEntranceUrl() && !isLoggedIn()) {
        showFailureAndReleaseGuide(PlayerStatusTypeLogin, LoginText);
        if (radio) {
            if (m_broadCastInfoView)
                m_broadCastInfoView->noLogin();
            if (m_broadCastIndicatorView)
                m_broadCastIndicatorView->stopAnimating();
        }
        return;
    }
    // A programme needs day, begin and length. A passed one missing any waits for the guide; any
    // other shows retry.
    if (m_choice.program
        && (!m_choice.day || m_choice.day->day.isEmpty() || m_choice.program->begin.isEmpty()
            || m_choice.program->time_len.isEmpty())) {
        // A programme is asked for by its day, start and length. A passed one
        // lacking any waits for the guide's record of it; another cannot play.
        if (!m_choice.passed) {
            showFailureAndReleaseGuide(PlayerStatusTypeRetry, PlayErrorText);
            return;
        }
        // A guide is requested only when none is running or held. matchPassedProgramme or
        // guideFailed then ends the wait.
        if (!isGuideOnItsWay())
            resetLookBackView();
        m_playAwaitsGuide = true;
        return;
    }
    if (isRadioPanelShown()) {
        if (m_broadCastIndicatorView)
            m_broadCastIndicatorView->startAnimating();
        // The pointer is not null here, because isRadioPanelShown checked it.
        m_broadCastInfoView->loadingWithBroadCastName(m_choice.channel ? m_choice.channel->name()
                                                                              : QString());
    }
    // The offset applies only to the programme it came with, and is sought at the first ready
    // state.
    if (m_choice.program && m_choice.program == m_startedTimeProgram)
        m_requestedStartOffset = m_started_time_len;
    // A play URL answers the choice it was asked for only.
    m_getVideoUrlRequest = client().requestAPIType(
        RequestAPITypeApplyPlayVideo, playParameters(), this,
        [this, serial = m_choice.serial](const HttpOperationPtr&, const QVariant& result) {
            if (serial == m_choice.serial)
                playUrlArrived(result);
        },
        [this, serial = m_choice.serial](const HttpOperationPtr&, const NetError&) {
            if (serial == m_choice.serial)
                showFailureAndReleaseGuide(PlayerStatusTypeRetry, PlayErrorText);
        });
}

void LivePlayFlow::playUrlArrived(const QVariant& result)
{
    const PSMediaObjectPtr media = recordOf<PSMediaObject>(result);
    // A missing record, a non-http(s) URL or a missing player all end in the retry status.
    if (!media || !isPlayableUrl(media->url()) || !m_player) {
        showFailureAndReleaseGuide(PlayerStatusTypeRetry, PlayErrorText);
        return;
    }
    m_player->setPlayUrl(media->url());
    m_player->play();
}

// ---- the player's reports ----

void LivePlayFlow::showPlayerState(int state)
{
    // Without a player or an overlay the reports are ignored.
    if (!m_player || !m_playerControlView)
        return;
    switch (state) {
    case PlayerStateReadyToPlay:
        playerReady();
        break;
    case PlayerStatePlaying:
        playerPlaying();
        break;
    case PlayerStatePaused:
        playerPaused();
        break;
    case PlayerStateStopped:
        m_playerControlView->bottomBar()->playOrPauseVideoBy(false);
        break;
    case PlayerStateBufferStart:
        bufferStarted();
        break;
    case PlayerStateBufferEnd:
        bufferEnded();
        break;
    // An ended programme moves on to the next one in the guide.
    case PlayerStateDidEnd:
        autoPlayNextProgram();
        break;
    case PlayerStateFailed:
        playerFailed(PlayFailedText);
        break;
    case PlayerStateError:
        playerFailed(PlayErrorText);
        break;
    default:
        break;
    }
}

Button* LivePlayFlow::shownRadioButton() const
{
    return isRadioPanelShown() ? m_broadCastInfoView->playPauseBtn() : nullptr;
}

void LivePlayFlow::playerReady()
{
    // Looked up before the state changes below, while the panel is known to be shown.
    Button* radioButton = shownRadioButton();
    m_playerIsReady = true;
    // The start offset seeks once, at the first ready state.
    if (m_requestedStartOffset >= 1)
        m_player->seekToTime(double(m_requestedStartOffset));
    m_requestedStartOffset = 0;
    // The programme's own offset is dropped too, so choosing it again later starts from 0.
    if (m_started_time_len >= 1) {
        m_started_time_len = 0;
        m_startedTimeProgram = nullptr;
    }
    // Resumes only if the same programme is still chosen; for example, a break at 1234.5 s seeks
    // there. The saved position is cleared either way.
    if (m_beforeNetworkBreakTime > 0) {
        if (m_choice.program && m_choice.program == m_beforeNetworkBreakProgram)
            m_player->seekToTime(m_beforeNetworkBreakTime);
        m_beforeNetworkBreakTime = 0;
        m_beforeNetworkBreakProgram = nullptr;
    }
    // Live flag, duration and slider follow the player's own view of the stream.
    m_playerControlView->setIsLive(m_player->isLive());
    m_playerControlView->setVideoDuration(m_player->duration());
    m_playerControlView->bottomBar()->hiddenVideoSliderOrNot(m_player->isLive());
    showStatus(PlayerStatusTypeNone, QString(""));
    m_playerControlView->showTopAndBottomBar();
    if (radioButton) {
        radioButton->setEnabled(true);
        setRadioBusy(false);
    }
}

void LivePlayFlow::playerPlaying()
{
    m_playerControlView->bottomBar()->playOrPauseVideoBy(true);
    if (Button* radioButton = shownRadioButton()) {
        radioButton->setEnabled(true);
        radioButton->setSelected(true);
        setRadioBusy(false);
    }
    // A screen not shown does not play on: playing is paused at once.
    if (!m_screen.isShown())
        m_player->pause();
}

void LivePlayFlow::playerPaused()
{
    m_playerControlView->bottomBar()->playOrPauseVideoBy(false);
    if (Button* radioButton = shownRadioButton())
        radioButton->setSelected(false);
}

void LivePlayFlow::bufferStarted()
{
    // Buffering with no network counts as a break. A programme keeps its position for the retry,
    // and the player is cancelled.
    if (AppConfig::shareConfig().nowNetworkStatus() == NotReachable) {
        if (m_choice.program)
            rememberNetworkBreak(m_player->currentTime());
        m_player->cancel();
        showFailureAndReleaseGuide(PlayerStatusTypeRetry, PlayErrorText);
        return;
    }
    // Otherwise the buffer view starts, and a shown radio button is disabled while its spinner
    // runs.
    m_playerControlView->bufferView()->startBuffer();
    if (Button* radioButton = shownRadioButton()) {
        radioButton->setSelected(false);
        radioButton->setEnabled(false);
        setRadioBusy(true);
    }
    // The speed label is refreshed at once and then every StalledInterval until the buffer ends.
    startStalledTimer();
}

void LivePlayFlow::bufferEnded()
{
    destroyStalledTimer();
    m_playerControlView->bufferView()->endBuffer();
    if (Button* radioButton = shownRadioButton()) {
        radioButton->setSelected(true);
        radioButton->setEnabled(true);
        setRadioBusy(false);
    }
}

void LivePlayFlow::playerFailed(const QString& text)
{
    // Read before the status change, and used to decide on the radio failure handling.
    const bool radio = isRadioPanelShown();
    showFailureAndReleaseGuide(PlayerStatusTypeRetry, text);
    if (radio)
        radioPlayFailed(text);
}

void LivePlayFlow::videoCurrentPlayTime(qint64 seconds)
{
    if (!m_playerControlView || !m_player)
        return;
    // The first time tick after a status hides that status.
    if (!m_playerControlView->statuView()->isHidden())
        showStatus(PlayerStatusTypeNone, QString(""));
    m_playerControlView->bottomBar()->setVideoCurrentTime(double(seconds), m_player->duration());
}

void LivePlayFlow::videoCurrentProgress(double fraction)
{
    if (m_playerControlView)
        m_playerControlView->bottomBar()->updateProgressBy(fraction);
}

void LivePlayFlow::rememberNetworkBreak(double seconds)
{
    // NaN, infinity, zero and negative values become 0, which means no resume.
    m_beforeNetworkBreakTime = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    m_beforeNetworkBreakProgram = m_choice.program;
}

void LivePlayFlow::radioPlayFailed(const QString& text)
{
    // The flag makes the next radio tap retry the play request instead of playing or pausing.
    m_isPlayError = true;
    if (Button* button = m_broadCastInfoView ? m_broadCastInfoView->playPauseBtn() : nullptr) {
        button->setSelected(false);
        button->setEnabled(true);
    }
    setRadioBusy(false);
    m_screen.showToast(text);
}

void LivePlayFlow::setRadioBusy(bool busy)
{
    if (!m_broadCastIndicatorView)
        return;
    if (busy)
        m_broadCastIndicatorView->startAnimating();
    else
        m_broadCastIndicatorView->stopAnimating();
}

bool LivePlayFlow::isRadioPanelShown() const
{
    // Shown means the panel exists and is not hidden.
    return m_broadCastInfoView && !m_broadCastInfoView->isHidden();
}

void LivePlayFlow::showStatus(int type, const QString& text)
{
    if (m_playerControlView)
        m_playerControlView->statuView()->setStatusBy(type, text);
}

void LivePlayFlow::showFailureAndReleaseGuide(int type, const QString& text)
{
    showStatus(type, text);
    // The channel failed or cannot play: the guide waits no longer.
    releaseHeldGuide();
}

void LivePlayFlow::firstPictureShown()
{
    releaseHeldGuide();
}

// ---- the buffering timer ----

void LivePlayFlow::startStalledTimer()
{
    // Replaces any running timer with a repeating one, and updates the label once right away.
    destroyStalledTimer();
    m_stalledTimer = UITimer::scheduledTimer(StalledInterval, true, this, [this] { changeBufferLabel(); });
    changeBufferLabel();
}

void LivePlayFlow::destroyStalledTimer()
{
    if (!m_stalledTimer)
        return;
    m_stalledTimer->stop();
    // Stopped, deleted later, and the pointer cleared, so isStalledTimerActive reads false.
    m_stalledTimer->deleteLater();
    m_stalledTimer = nullptr;
}

bool LivePlayFlow::isStalledTimerActive() const
{
    return m_stalledTimer && m_stalledTimer->isActive();
}

void LivePlayFlow::changeBufferLabel()
{
    if (m_player && m_playerControlView)
        m_playerControlView->bufferView()->setBufferPercent(m_player->getNetworkSpeed());
}

// ---- the overlay's and the radio panel's requests ----

void LivePlayFlow::clickBtnToPlayOrPauseVideoBy(bool play)
{
    if (!m_player)
        return;
    if (play)
        m_player->play();
    else
        m_player->pause();
}

void LivePlayFlow::startSeek()
{
    if (m_player)
        m_player->pause();
}

void LivePlayFlow::endSeekTo(double fraction)
{
    if (!m_player)
        return;
    // The fraction scales the duration; for example, 0.25 of 3600 s targets 900 s.
    const double target = fraction * m_player->duration();
    // A programme seek with no network keeps the target for the retry instead of seeking.
    if (m_choice.program && AppConfig::shareConfig().nowNetworkStatus() == NotReachable) {
        // The target waits for the retry; the cancelled player is not asked to seek.
        rememberNetworkBreak(target);
        m_player->cancel();
        showFailureAndReleaseGuide(PlayerStatusTypeRetry, PlayErrorText);
        return;
    }
    m_player->seekToTime(target);
}

void LivePlayFlow::playPauseBtnClicked(Button* button)
{
    // After a radio failure, a tap retries the request rather than playing or pausing.
    if (m_isPlayError) {
        m_isPlayError = false;
        requestPlayString();
        return;
    }
    if (!m_player || !button)
        return;
    // The panel flips the button before calling, so selected means play.
    if (button->isSelected())
        m_player->play();
    else
        m_player->pause();
}

// ---- the next programme ----

void LivePlayFlow::autoPlayNextProgram()
{
    // With no next programme the choice becomes live on the same channel. For example, the end of
    // the last guide day switches to live.
    const Choice next = nextPlayableProgramme(m_nowLookBackDayObjsArray, m_choice.day, m_choice.program);
    setPlaying(next.day, next.program);
    markPlayingInPanels();
    requestPlayString();
}


