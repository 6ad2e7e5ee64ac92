// The live screen's play flow: what plays (channel, guide day, programme),
// the seven-day guide and its two panels, the video information and the
// quality, the play URL, the player's reports, the buffering timer, the next
// programme and the resume after a network break.
//
// The screen owns it, builds the views the flow fills and hands them to it
// (setPlayerViews, setGuideViews), and drives it from its taps that choose
// what plays; the overlay's play, pause, seek and retry come to the flow
// directly (PlaybackControlDelegate). The flow never builds a view, and asks
// the screen for the rest through LivePlayFlow::Screen.
#pragma once

#include "live/BroadCastInfoView.h"
#include "live/LookBackView.h"
#include "model/ItemObject.h"
#include "model/ProgramObject.h"
#include "model/VideoInfoObject.h"
#include "net/NetRequestClient.h"
#include "platform/HttpClient.h"
#include "player/PlayerControlView.h"
#include "player/PlayerDelegate.h"
#include "uikit/ActivityIndicatorView.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <optional>

class BasePlayer;
class NetRequestClient;
class UITimer;

class LivePlayFlow : public QObject, public PlayerDelegate, public PlaybackControlDelegate {
    Q_OBJECT
public:
    // What the flow asks of the screen that owns it.
    class Screen {
    public:
        virtual ~Screen() = default;
        virtual NetRequestClient& client() const = 0;
        // The favourite button follows the channel that starts.
        virtual void updateNowCollectStatus() = 0;
        // Whether the screen is the one shown.
        virtual bool isShown() const = 0;
        // A toast over the screen.
        virtual void showToast(const QString& text) = 0;
    };

    explicit LivePlayFlow(Screen& screen, QObject* parent = nullptr);
    ~LivePlayFlow() override;

    // The views the flow fills; they may go at any time.
    void setPlayerViews(BasePlayer* player, PlayerControlView* overlay, ActivityIndicatorView* radioBusy);
    void setGuideViews(LookBackView* lookback, BroadCastInfoView* radio);

    // ---- what plays ----
    // What the user chose: a channel, and a programme of it with its guide day
    // or none (live). A programme another screen passed stands as `passed`
    // until the guide's record of it replaces it. Every choice replaces the
    // whole value (and its serial); replies and later requests are checked
    // against it.
    struct UserChoice {
        ItemObjectPtr channel;
        DayProgramsObjectPtr day;
        ProgramObjectPtr program;
        ProgramObjectPtr passed;
        quint64 serial = 0;
    };
    const UserChoice& choice() const { return m_choice; }
    ItemObjectPtr nowSelectedChannelObj() const { return m_choice.channel; }
    // A channel, live.
    void setNowSelectedChannelObj(const ItemObjectPtr& channel);
    DayProgramsObjectPtr playingLookBackDayObj() const { return m_choice.day; }
    ProgramObjectPtr playingProgramObj() const { return m_choice.program; }
    // A day and programme of the chosen channel (both null: live). A start
    // offset stays only with the programme that carried it.
    void setPlaying(const DayProgramsObjectPtr& day, const ProgramObjectPtr& program);
    // A channel and a programme of it that another screen passed: it plays
    // from its own start offset, and the guide's record of it is chosen when
    // the guide arrives.
    void choosePassedProgramme(const ItemObjectPtr& channel, const ProgramObjectPtr& programme);
    ProgramObjectPtr passProgromObj() const { return m_choice.passed; }
    // The play request waits for the guide to complete a passed programme.
    bool playAwaitsGuide() const { return m_playAwaitsGuide; }
    qint64 startedTimeLen() const { return m_started_time_len; }
    QString mediaType() const { return m_mediaType; }
    void setMediaType(const QString& type) { m_mediaType = type; }
    const QList<DayProgramsObjectPtr>& nowLookBackDayObjsArray() const { return m_nowLookBackDayObjsArray; }
    VideoInfoObjectPtr nowVideoInfoObj() const { return m_nowVideoInfoObj; }
    // Set directly, as their replies would.
    void setNowLookBackDayObjsArray(const QList<DayProgramsObjectPtr>& guide) { m_nowLookBackDayObjsArray = guide; }
    void setNowVideoInfoObj(const VideoInfoObjectPtr& info) { m_nowVideoInfoObj = info; }

    // ---- play state ----
    bool playerIsReady() const { return m_playerIsReady; }
    bool videoInfoRequested() const { return m_videoInfoRequested; }
    bool isPlayError() const { return m_isPlayError; }
    double beforeNetworkBreakTime() const { return m_beforeNetworkBreakTime; }
    ProgramObjectPtr beforeNetworkBreakProgram() const { return m_beforeNetworkBreakProgram; }
    // A guide has arrived and waits for its channel to start.
    bool isGuideHeld() const { return m_heldGuide.has_value(); }
    // The look-back panel still shows the days of a guide that was dropped;
    // they go once the play request is sent.
    bool isOldGuideShown() const { return m_oldGuideShown; }
    bool isStalledTimerActive() const;

    // ---- requests ----
    // Drops the guide before (dropGuide), then asks for the current channel's
    // seven-day guide; the guide panels handed in show it.
    void resetLookBackView();
    // Drops the guide on its way and empties the guide panels handed in (loading shown).
    void dropGuide();
    // Asks for the current channel's video information; its reply (or its
    // failure) chooses the quality and asks for the play URL (once the
    // player's views are handed in).
    void requestVideoInfo();
    // Asks for the play URL of the channel live, or of the chosen programme.
    void requestPlayString();
    // The common start of every play request: player cancelled, running play
    // URL request dropped, "即将播放" shown.
    void cancelPlayerAndCancelReqeustApplyUrlAndSetPlayStatus();
    // Cancels every request of the flow still running.
    void cancelRequests();
    // The quality to ask for among the first index's media (null or empty:
    // mediaType unchanged).
    void getDefaultMediaId(const QList<IndexMediaObjectPtr>& media);
    // Marks the chosen day and programme in both guide panels.
    void markPlayingInPanels();

    // ---- the overlay's and the radio panel's requests ----
    // PlaybackControlDelegate
    void clickBtnToPlayOrPauseVideoBy(bool play) override;
    void startSeek() override;
    void endSeekTo(double fraction) override;
    void replay() override { requestPlayString(); }
    void requestToPlay() override { requestPlayString(); }
    void playPauseBtnClicked(Button* button);

    // PlayerDelegate
    void showPlayerState(int state) override;
    void firstPictureShown() override;
    void videoCurrentPlayTime(qint64 seconds) override;
    void videoCurrentProgress(double fraction) override;

    // The next playable programme after the one that ended, or live.
    void autoPlayNextProgram();
    void startStalledTimer();
    void destroyStalledTimer();
    void changeBufferLabel();

    // The quality rule: one medium gives its own type; among several, on
    // Wi-Fi the highest of "low" < "std" < "hd" present (in lower or upper
    // case), otherwise the lowest; none of them (or no media) keeps current.
    static QString defaultMediaType(const QList<IndexMediaObjectPtr>& media, bool wifi, const QString& current);
    // The programme after program in the guide (the next one of its day, else
    // the first of the next day) with its day, when it can be played; a null
    // pair means live. Nothing chosen, or a day the guide does not hold, has
    // no next programme.
    struct Choice {
        DayProgramsObjectPtr day;
        ProgramObjectPtr program;
    };
    static Choice nextPlayableProgramme(const QList<DayProgramsObjectPtr>& guide, const DayProgramsObjectPtr& day,
                                        const ProgramObjectPtr& program);
    // The play URL request's arguments for what is chosen now.
    QVariantMap playParameters() const;
    // The guide days of a type 8 reply: a list of days only, else none.
    static QList<DayProgramsObjectPtr> guideDaysOf(const QVariant& result);

    static inline const QString PlayErrorText = QStringLiteral("播放错误，请点击重试");
    static inline const QString PlayFailedText = QStringLiteral("播放失败，请点击重试");
    static inline const QString LoginText = QStringLiteral("请登录");
    static inline const QString DayMissingToast = QStringLiteral("节目日期配置错误！");
    static inline const QString BeginMissingToast = QStringLiteral("节目时间点配置错误！");
    static constexpr double StalledInterval = 1.0;
    // How long a guide that arrived while its channel starts waits for it, in ms.
    static constexpr int GuideHoldMs = 300;

private:
    NetRequestClient& client() const { return m_screen.client(); }
    bool isLoggedIn() const;
    PlayerTimeShifftView* programmeList() const;
    void guideArrived(const QVariant& result);
    void holdGuide(const QVariant& result);
    void releaseHeldGuide();
    void fillProgrammeList(PlayerTimeShifftView* list, const QList<DayProgramsObjectPtr>& days);
    void guideFailed();
    void matchPassedProgramme();
    void sendPlayRequest();
    // The look-back panel's days of the guide dropped, now or in the next turn.
    void clearOldGuide();
    void clearOldGuideLater();
    void replaceChoice(UserChoice next);
    // A guide request is running, or its reply waits to be shown.
    bool isGuideOnItsWay() const;
    void videoInfoArrived(const QVariant& result);
    void playUrlArrived(const QVariant& result);
    // The loading status, or none.
    void showStatus(int type, const QString& text);
    // A status that ends the start (the retry or the login): a guide held for
    // the channel's first picture goes now.
    void showFailureAndReleaseGuide(int type, const QString& text);
    // The player's states, one each (showPlayerState).
    void playerReady();
    void playerPlaying();
    void playerPaused();
    void bufferStarted();
    void bufferEnded();
    // Failed or error: the retry status with text, on the radio panel too.
    void playerFailed(const QString& text);
    bool isRadioPanelShown() const;
    // The radio panel's play button while that panel shows, else null.
    Button* shownRadioButton() const;
    void setRadioBusy(bool busy);
    void rememberNetworkBreak(double seconds);
    void radioPlayFailed(const QString& text);

    Screen& m_screen;
    QPointer<BasePlayer> m_player;
    QPointer<PlayerControlView> m_playerControlView;
    QPointer<ActivityIndicatorView> m_broadCastIndicatorView;
    QPointer<LookBackView> m_lookbackView;
    QPointer<BroadCastInfoView> m_broadCastInfoView;

    UserChoice m_choice;
    bool m_playAwaitsGuide = false;
    bool m_oldGuideShown = false;
    QString m_mediaType = QStringLiteral("std");
    qint64 m_started_time_len = 0;
    ProgramObjectPtr m_startedTimeProgram; // the programme that carried m_started_time_len
    // The start offset of the programme the player was last asked for; its
    // first ready state seeks to it, whatever the guide matched meanwhile.
    qint64 m_requestedStartOffset = 0;
    QList<DayProgramsObjectPtr> m_nowLookBackDayObjsArray;
    VideoInfoObjectPtr m_nowVideoInfoObj;

    bool m_playerIsReady = false;
    bool m_isPlayError = false;
    double m_beforeNetworkBreakTime = 0;
    ProgramObjectPtr m_beforeNetworkBreakProgram;
    bool m_videoInfoRequested = false;
    // One request per kind: asking again cancels the one before.
    RequestHandlePtr m_getVideoInfoRequest;
    RequestHandlePtr m_getVideoUrlRequest;
    RequestHandlePtr m_getPlayBillsReqeust;
    // The guide's reply while the channel starts, and its timer; a dropped guide stops it.
    std::optional<QVariant> m_heldGuide;
    QTimer m_heldGuideTimer;
    // The overlay's programme list is filled a turn after the look-back panel.
    QList<DayProgramsObjectPtr> m_programmeListDays;
    QTimer m_programmeListTimer;
    QPointer<UITimer> m_stalledTimer;
};
