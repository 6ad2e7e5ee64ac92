// The remote-control screen "多屏互动", pushed with the tab bar hidden: a box
// picker drop-down fed by discovery, the direction pad with OK, the menu and
// back keys, and a seek slider that follows the chosen box's play position
// (asked every second while a box is chosen, never while the last request
// is still open). Every command goes through
// BoxCommands to the chosen box's control address.
//
// Opened from the header's multi-screen button, it offers the box chosen on
// the last remote-control screen (the shared selectedDeviceObj) or the first
// announced one. Opened after a push, it controls the box pushed to:
//
//   auto* remote = new InteractiveViewController;
//   remote->setHidesBottomBarWhenPushed(true);
//   remote->setFromPlayVideoVC(true);
//   remote->setSelectedDeviceObj(box);
//   navigationController()->pushViewController(remote, true);
//
// The poll, the refresh delay and every reply end with the screen: nothing is
// asked of a box once it has left its navigation stack.
#pragma once

#include "Common/BaseViewController.h"
#include "model/MultiObject.h"
#include "multiscreen/BoxCommands.h"
#include "multiscreen/SectorView.h"

#include <QList>
#include <QPointer>
#include <memory>

class API;
class ActivityIndicatorView;
class BoxListNote;
class Button;
class ControlImageView;
class Slider;
class TableView;
class TextField;
class UITimer;
class View;

class InteractiveViewController : public BaseViewController, public SectorViewDelegate {
    Q_OBJECT
public:
    static constexpr double PollInterval = 1.0;   // seconds between play-state requests
    static constexpr double RefreshDelay = 1.0;   // the refresh spinner's time
    static constexpr double ListDuration = 0.25;  // the drop-down opening or closing
    static constexpr int ListHeight = 200;
    static constexpr int ListRowHeight = 44;
    static constexpr int SliderWidth = 436;
    static constexpr int SliderHeight = 9;
    static inline const QString DeviceCellIdentifier = QStringLiteral("DeviceStr");

    // Follows api's list (the shared discovery when null).
    explicit InteractiveViewController(QObject* parent = nullptr, API* api = nullptr);
    ~InteractiveViewController() override;

    // Entry, set before the push.
    void setSelectedDeviceObj(const DeviceObjectPtr& device) { m_selectedDeviceObj = device; }
    void setFromPlayVideoVC(bool fromPush) { m_fromPlayVideoVC = fromPush; }

    DeviceObjectPtr selectedDeviceObj() const { return m_selectedDeviceObj; }
    bool fromPlayVideoVC() const { return m_fromPlayVideoVC; }
    QList<MultiObjectPtr> devicesArray() const { return m_devicesArray; }
    int videoDuration() const { return m_videoDuration; }
    int videoRuntime() const { return m_videoRuntime; }
    bool isPolling() const;
    // The name of the pad's current image ("control_bj", "up_focus", ...).
    QString padImageName() const { return m_padImageName; }
    BoxCommands* boxCommands() const { return m_commands; }

    // Views.
    TextField* deviceText() const { return m_deviceText; }
    Button* refreshBtn() const { return m_refreshBtn; }
    ActivityIndicatorView* refreshActivityIndicatorView() const { return m_refreshSpinner; }
    TableView* deviceTable() const { return m_deviceTable; }
    // The line the drop-down shows while no box is listed.
    BoxListNote* noBoxNote() const { return m_noBoxNote; }
    ControlImageView* controlImageView() const { return m_controlImageView; }
    Button* okButton() const { return m_okButton; }
    Button* menuButton() const { return m_menuButton; }
    Button* backButton() const { return m_backButton; }
    Slider* progressSlider() const { return m_progressSlider; }
    bool isDeviceListOpen() const;

    // Pops the screen; the poll stops.
    void clickLeftButton() override;

    // Refresh button: spinner for a second, then the list copied again.
    void getOrRefreshDeviceList();
    // With a chosen box: the poll (re)starts at once, the field names the
    // box, and the box becomes the shared choice.
    void selectedDeviceDoSomething();
    // One play-state request to the chosen box; nothing while one is open.
    void requestVideoInfo();
    // A key to the chosen box ("请选择设备" without one).
    void requestControlBoxBy(const QString& key);
    void dragVideoBySeekTime(int seekTime);
    void progressVauleChanged() {}
    // Release of the slider: seek to the released fraction of the length.
    void progressVauleEnd();
    void clickOK();
    void clickOKEnd();
    void backOKToNormal();
    // The menu (tag 0) or back (tag 1) key.
    void bottomViewAction(int tag);
    // Opens a closed drop-down, closes any other.
    void toggleDeviceList();
    void closeDeviceList();
    // A row of the drop-down.
    void didSelectDevice(int row);

    // SectorViewDelegate
    void clickWhichSector(int sectorType) override;
    void touchWhichSectorEnd(int sectorType) override;

signals:
    // A play-state reply was handled (or left aside while the slider is held).
    void playStateReplied();

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class DeviceList;

    void buildLayout();
    void setPadImage(const QString& name);
    void showDeviceName();
    void startPolling();
    void stopPolling();
    // Cancels the play-state request still open; its reply is not heard.
    void dropOpenPoll();
    void reloadDeviceTable();
    void applyPlayState(const PlayStateReply& reply);
    bool isLeavingStack() const;

    API* m_api;
    BoxCommands* m_commands;
    UITimer* m_requestVideoTimer;
    HttpOperationPtr m_openPoll;
    bool m_pollOpen = false;
    quint64 m_pollGeneration = 0;
    std::unique_ptr<DeviceList> m_list;

    DeviceObjectPtr m_selectedDeviceObj;
    bool m_fromPlayVideoVC = false;
    QList<MultiObjectPtr> m_devicesArray;
    int m_videoDuration = 0;
    int m_videoRuntime = 0;
    QString m_padImageName;

    TextField* m_deviceText = nullptr;
    Button* m_refreshBtn = nullptr;
    ActivityIndicatorView* m_refreshSpinner = nullptr;
    TableView* m_deviceTable = nullptr;
    BoxListNote* m_noBoxNote = nullptr;
    ControlImageView* m_controlImageView = nullptr;
    Button* m_okButton = nullptr;
    Button* m_menuButton = nullptr;
    Button* m_backButton = nullptr;
    Slider* m_progressSlider = nullptr;
};
