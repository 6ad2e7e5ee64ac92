/*
 * Runs the multi-screen remote-control screen: a drop-down of discovered boxes, a direction pad
 * with an OK button, menu and back keys, and a progress slider that mirrors the chosen box's
 * playback. The device list comes from API and is replaced through setMultiCompletion; the chosen
 * box is kept in m_selectedDeviceObj and copied to NetRequestComData. Choosing a box starts a
 * repeating timer that calls requestVideoInfo, which keeps at most one play-state request open and
 * tags it with m_pollGeneration, so replies to an abandoned request are ignored. Pad, key and
 * slider gestures become commands sent through the BoxCommands instance.
 */
#include "multiscreen/InteractiveViewController.h"

#include "Common/ShareMethods.h"
#include "Common/ViewFrame.h"
#include "multiscreen/API.h"
#include "multiscreen/MultiDevicesTableView.h"
#include "net/NetRequestComData.h"
#include "uikit/ActivityIndicatorView.h"
#include "uikit/Animation.h"
#include "platform/Clock.h"
#include "uikit/Control.h"
#include "uikit/Font.h"
#include "uikit/Geometry.h"
#include "uikit/ImageView.h"
#include "uikit/Label.h"
#include "uikit/NavigationController.h"
#include "uikit/Slider.h"
#include "uikit/TableView.h"
#include "uikit/TextField.h"
#include "uikit/UIImage.h"

#include <QMouseEvent>
#include <cmath>
#include <limits>

namespace {

// The pad's resting image; setPadImage swaps in a focus image while a part is pressed and this one
// afterwards.
const QString PadImage = QStringLiteral("control_bj");

// The sectors of the pad in the order they are made: type and start angle.
const struct {
    // Matched against the type a sector reports in clickWhichSector and touchWhichSectorEnd.
    int type;
    // Names the sector view and, with "_focus" appended, the pad image shown while that sector is
    // pressed.
    QString focusName;
    // Sent to the box when a press on the sector ends.
    QString key;
} Sectors[] = {
    {SectorView::Up, QStringLiteral("up"), BoxKey::Up},
    {SectorView::Down, QStringLiteral("down"), BoxKey::Down},
    {SectorView::Left, QStringLiteral("left"), BoxKey::Left},
    {SectorView::Right, QStringLiteral("right"), BoxKey::Right},
};

// NaN and infinities give 0; other values drop their fraction and clamp to the int range before
// the cast: 3.9 gives 3, -2.7 gives -2, 1e12 gives 2147483647.
int toInt(double v)
{
    if (!std::isfinite(v))
        return 0;
    return int(std::clamp(std::trunc(v), double(std::numeric_limits<int>::min()),
                          double(std::numeric_limits<int>::max())));
}

// The screen's own view: a touch that ends on it (or on a part that does not
// handle touches itself) is reported.
class InteractiveRootView : public View {
public:
    std::function<void()> touchEnded;

protected:
    // Accepting the press makes this view receive the release, which is where touchEnded fires.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        e->accept();
        if (touchEnded)
            touchEnded();
    }
};

// Row cell of the drop-down, registered under DeviceCellIdentifier: transparent, pale blue when
// selected, with the row divider of the multi-device list.
class DeviceCell : public TableViewCell {
public:
    DeviceCell()
        : TableViewCell(Style::Subtitle, InteractiveViewController::DeviceCellIdentifier)
    {
        setBackgroundColor(Qt::transparent);
        textLabel()->setFont(Font::system(17));
        textLabel()->setTextColor(Qt::black);
        auto* selected = new View;
        selected->setBackgroundColor(QColor(217, 230, 240));
        setSelectedBackgroundView(selected);
        MultiDevicesTableViewCell::addRowLine(this);
    }
};

} // namespace

// Data source and delegate of the drop-down; rows are read straight from the screen's
// m_devicesArray, so the table must be reloaded whenever that array is replaced.
class InteractiveViewController::DeviceList : public TableViewDataSource, public TableViewDelegate {
public:
    explicit DeviceList(InteractiveViewController* screen)
        : m_screen(screen)
    {
    }
    int numberOfRowsInSection(TableView*, int) override { return int(m_screen->m_devicesArray.size()); }
    TableViewCell* cellForRowAtIndexPath(TableView* table, const IndexPath& ip) override
    {
        TableViewCell* cell = table->dequeueReusableCell(DeviceCellIdentifier);
        const auto& devices = m_screen->m_devicesArray;
        // A row outside the array gets an empty name instead of an out-of-range access.
        cell->textLabel()->setText(ip.row() >= 0 && ip.row() < devices.size() ? devices.at(ip.row())->name : QString());
        return cell;
    }
    void didSelectRowAtIndexPath(TableView*, const IndexPath& ip) override { m_screen->didSelectDevice(ip.row()); }

private:
    InteractiveViewController* m_screen;
};

// With a null api the process-wide API::shareAPI() instance is used.
InteractiveViewController::InteractiveViewController(QObject* parent, API* api)
    : BaseViewController(parent),
      m_api(api ? api : &API::shareAPI()),
      m_commands(new BoxCommands(this)),
      m_requestVideoTimer(new UITimer(this)),
      m_list(std::make_unique<DeviceList>(this)),
      m_padImageName(PadImage)
{
    setTitle(QStringLiteral("多屏互动"));
    // Each tick of the poll timer asks the chosen box for its play state.
    m_requestVideoTimer->action = [this] { requestVideoInfo(); };
}

InteractiveViewController::~InteractiveViewController()
{
    // Stops the timer and cancels any open play-state request before the members go away.
    stopPolling();
    if (m_deviceTable) {
        // The table's pointers to m_list are cleared before that member is destroyed with this
        // object.
        m_deviceTable->setDataSource(nullptr);
        m_deviceTable->setDelegate(nullptr);
    }
}

void InteractiveViewController::loadView()
{
    auto* root = new InteractiveRootView;
    // A touch on the background, or on a part that does not take touches, closes an open
    // drop-down.
    root->touchEnded = [this] {
        if (isDeviceListOpen())
            closeDeviceList();
    };
    setView(root);
}

void InteractiveViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    needBackBtn();
    setCustomRightButtonBy(QPixmap());
    buildLayout();

    m_devicesArray = m_api->devices();
    // Coming from the play screen the shared selection is not read; otherwise it is taken when any
    // box is known. The first box is the fallback, and with no boxes nothing is chosen and nothing
    // is polled.
    if (!m_fromPlayVideoVC && !m_devicesArray.isEmpty())
        m_selectedDeviceObj = NetRequestComData::shareComData().selectedDeviceObj();
    if (!m_selectedDeviceObj && !m_devicesArray.isEmpty())
        m_selectedDeviceObj = m_devicesArray.first();
    selectedDeviceDoSomething();

    // Each later discovery replaces the array and reloads the table; the chosen box is kept even
    // if it no longer appears in the list.
    m_api->setMultiCompletion(this, [this](const QList<MultiObjectPtr>& devices) {
        m_devicesArray = devices;
        reloadDeviceTable();
    });
    reloadDeviceTable();
}

// Lays out the fixed landscape screen in absolute coordinates: a 60-point top bar with the
// read-only box field and its refresh button, a 65-point bottom bar with menu and back keys, the
// pad with four sectors and a round OK button in its middle, the disabled progress slider, and
// last the drop-down table with zero height under the field.
void InteractiveViewController::buildLayout()
{
    QWidget* root = view();
    const double W = LandscapeScreenWidth;
    const double H = LandscapeScreenHeight;

    auto* topBar = new View(root);
    topBar->setObjectName(QStringLiteral("topBar"));
    topBar->setBackgroundColor(Qt::white);
    UI::setFrame(topBar, 0, 0, W, 60);

    const QPixmap directory = UIImage::imageNamed(QStringLiteral("multi_directory"));
    auto* icon = new ImageView(directory, topBar);
    UI::setFrame(icon, 280, (60 - directory.height()) / 2.0, directory.width(), directory.height());

    auto* label = new Label(QStringLiteral("目录"), topBar);
    label->setFont(Font::system(17));
    label->setAdjustsFontSizeToFitWidth(true);
    label->setTextColor(QColor(155, 155, 155));
    UI::setFrame(label, ViewFrame::right(icon) + 4, icon->y() - 1, 40, 15);

    const QPixmap field = UIImage::imageNamed(QStringLiteral("multi_txt"));
    m_deviceText = new TextField(topBar);
    m_deviceText->setObjectName(QStringLiteral("deviceText"));
    UI::setFrame(m_deviceText, ViewFrame::right(label) + 2, (60 - field.height()) / 2.0, field.width(), field.height());
    m_deviceText->setPlaceholderText(QStringLiteral("请选择盒子"));
    m_deviceText->setBackgroundPattern(field);
    m_deviceText->setCornerRadius(10);
    m_deviceText->setFont(Font::system(17));
    m_deviceText->setTextColor(QColor(82, 82, 82));
    // A tap opens or closes the list; it never edits.
    m_deviceText->setReadOnly(true);
    m_deviceText->setFocusPolicy(Qt::NoFocus);
    // The placeholder stands in from the edge as the drop-down's note does; a
    // chosen box's line brings its own leading spaces.
    const auto placeTextLine = [field = m_deviceText] {
        // The left margin is BoxListNote::Margin only while the field is empty and is reapplied on
        // every text change; the right margin of 64 keeps text clear of the 40-wide refresh button
        // at the field's right end.
        field->setTextMargins(field->text().isEmpty() ? BoxListNote::Margin : 0, 0, 64, 0);
    };
    placeTextLine();
    connect(m_deviceText, &QLineEdit::textChanged, this, placeTextLine);
    // The filter turns a release on the field into a toggle of the drop-down.
    m_deviceText->installEventFilter(this);

    m_refreshBtn = new Button(m_deviceText);
    m_refreshBtn->setObjectName(QStringLiteral("refreshBtn"));
    m_refreshBtn->setImage(UIImage::imageNamed(QStringLiteral("multi_refresh")));
    // Inside the field at its right end, 40 by 42 and centred vertically.
    UI::setFrame(m_refreshBtn, field.width() - 40, (field.height() - 42) / 2.0, 40, 42);
    connect(m_refreshBtn, &Control::touchUpInside, this, [this] { getOrRefreshDeviceList(); });

    m_refreshSpinner = new ActivityIndicatorView(ActivityIndicatorView::Style::Gray, m_deviceText);
    // The spinner takes the refresh button's place while a refresh waits.
    m_refreshSpinner->setGeometry(m_refreshBtn->geometry());
    m_refreshSpinner->setHidesWhenStopped(true);
    m_refreshSpinner->stopAnimating();

    auto* bottomBar = new View(root);
    bottomBar->setObjectName(QStringLiteral("bottomBar"));
    bottomBar->setBackgroundColor(Qt::white);
    UI::setFrame(bottomBar, 0, H - 129, W, 65);

    // Tag 0 sends the home-page key and tag 1 the return key through bottomViewAction.
    const auto keyButton = [this, bottomBar](const QString& image, int tag) {
        auto* b = new Button(bottomBar);
        b->setObjectName(image);
        const QPixmap normal = UIImage::imageNamed(image);
        b->setImage(normal);
        b->setImage(UIImage::imageNamed(image + QStringLiteral("_focus")), Control::Highlighted);
        b->setAdjustsImageWhenHighlighted(false);
        b->resize(normal.size());
        connect(b, &Control::touchUpInside, this, [this, tag] { bottomViewAction(tag); });
        return b;
    };
    m_menuButton = keyButton(QStringLiteral("menu"), 0);
    UI::setOrigin(m_menuButton, 20, (65 - m_menuButton->height()) / 2.0);
    m_backButton = keyButton(QStringLiteral("multi_back"), 1);
    UI::setOrigin(m_backButton, W - m_backButton->width() - 20, (65 - m_backButton->height()) / 2.0);

    const QPixmap pad = UIImage::imageNamed(PadImage);
    m_controlImageView = new ControlImageView(root);
    m_controlImageView->setObjectName(QStringLiteral("controlImageView"));
    m_controlImageView->setImage(pad);
    m_controlImageView->resize(pad.size());
    // Horizontally centred; vertically the middle of the space between the 60-point top bar and
    // the bottom 129 points, raised by 30.
    UI::setCenter(m_controlImageView, W / 2, 60 + (H - 189) / 2 - 30);
    for (const auto& s : Sectors) {
        // Each sector is a child of the pad and reports its presses to this screen as its
        // delegate.
        auto* sector = new SectorView(s.type, SectorView::startAngle(s.type), m_controlImageView);
        sector->setObjectName(s.focusName);
        sector->setDelegate(this);
    }
    m_okButton = new Button(m_controlImageView);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setCornerRadius(30);
    UI::setFrame(m_okButton, (pad.width() - 60) / 2.0, (pad.height() - 60) / 2.0, 60, 60);
    // A press shows the OK focus image; only a release inside sends the enter key, while a release
    // outside or a cancel just restores the pad.
    connect(m_okButton, &Control::touchDown, this, [this] { clickOK(); });
    connect(m_okButton, &Control::touchUpInside, this, [this] { clickOKEnd(); });
    connect(m_okButton, &Control::touchUpOutside, this, [this] { backOKToNormal(); });
    connect(m_okButton, &Control::touchCancel, this, [this] { backOKToNormal(); });

    m_progressSlider = new Slider(root);
    m_progressSlider->setObjectName(QStringLiteral("progressSlider"));
    UI::setFrame(m_progressSlider, (W - SliderWidth) / 2, ViewFrame::bottom(m_controlImageView) + 80, SliderWidth,
                 SliderHeight);
    const QPixmap maxTrack = UIImage::imageNamed(QStringLiteral("interactive_progress"));
    const QPixmap minTrack = UIImage::imageNamed(QStringLiteral("interactive_progress_on"));
    m_progressSlider->setMaximumTrackImage(maxTrack, QMargins(5, 4, 5, 4));
    // Insets of 20 on the left, and right and bottom insets that leave a stretchable strip one
    // pixel wide and one high (4 + h - 5 = h - 1), clamped at 0 for a small image.
    m_progressSlider->setMinimumTrackImage(
        minTrack, QMargins(20, 4, std::max(0, minTrack.width() - 21), std::max(0, minTrack.height() - 5)));
    const QPixmap thumb = UIImage::imageNamed(QStringLiteral("progress_button"));
    m_progressSlider->setThumbImage(thumb, Control::Normal);
    m_progressSlider->setThumbImage(thumb, Control::Highlighted);
    m_progressSlider->setThumbImage(UIImage::imageNamed(QStringLiteral("progress_button_disabled")), Control::Disabled);
    // Stays disabled until a play-state reply shows a stream it can seek in.
    m_progressSlider->setEnabled(false);
    connect(m_progressSlider, &Control::valueChanged, this, [this] { progressVauleChanged(); });
    // A release inside or outside both end the drag and send the seek.
    connect(m_progressSlider, &Control::touchUpInside, this, [this] { progressVauleEnd(); });
    connect(m_progressSlider, &Control::touchUpOutside, this, [this] { progressVauleEnd(); });

    m_deviceTable = new TableView(root);
    m_deviceTable->setObjectName(QStringLiteral("deviceTable"));
    // Zero height is the closed state; isDeviceListOpen tests exactly that.
    m_deviceTable->setGeometry(m_deviceText->x(), ViewFrame::bottom(m_deviceText), m_deviceText->width(), 0);
    m_deviceTable->setCornerRadius(10);
    m_deviceTable->setBorder(1, QColor(207, 214, 221));
    m_deviceTable->setSeparatorStyle(TableView::SeparatorStyle::None);
    m_deviceTable->setRowHeight(ListRowHeight);
    m_deviceTable->registerCell(DeviceCellIdentifier, [] { return new DeviceCell; });
    m_deviceTable->setDataSource(m_list.get());
    m_deviceTable->setDelegate(m_list.get());
    m_noBoxNote = new BoxListNote(m_deviceTable, QColor(82, 82, 82));
    // Raised so the open list covers the parts below it.
    m_deviceTable->raise();
}

bool InteractiveViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_deviceText) {
        // Press and double-click on the field are swallowed so it never takes a cursor or
        // selection.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            return true;
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* e = static_cast<QMouseEvent*>(event);
            // Only a left release still inside the field toggles the list; every release is
            // consumed either way.
            if (e->button() == Qt::LeftButton && m_deviceText->rect().contains(e->position().toPoint()))
                toggleDeviceList();
            return true;
        }
    }
    return BaseViewController::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Leaving

void InteractiveViewController::clickLeftButton()
{
    BaseViewController::clickLeftButton();
    // Polling stops after the base class has handled the back button.
    stopPolling();
}

bool InteractiveViewController::isLeavingStack() const
{
    NavigationController* nav = navigationController();
    // True when no navigation controller holds this screen any more, so a screen merely covered by
    // another one is not leaving.
    return !nav || !nav->viewControllers().contains(const_cast<InteractiveViewController*>(this));
}

void InteractiveViewController::viewWillDisappear(bool animated)
{
    BaseViewController::viewWillDisappear(animated);
    // A screen pushed over this one leaves polling running; only leaving the stack stops it.
    if (isLeavingStack())
        stopPolling();
}

// ---------------------------------------------------------------------------
// The box

bool InteractiveViewController::isPolling() const
{
    return m_requestVideoTimer->isActive();
}

void InteractiveViewController::startPolling()
{
    // The timer is started and fired at once, so the first request does not wait a whole
    // PollInterval.
    m_requestVideoTimer->start(PollInterval, true);
    m_requestVideoTimer->fire();
}

void InteractiveViewController::stopPolling()
{
    m_requestVideoTimer->stop();
    dropOpenPoll();
}

void InteractiveViewController::dropOpenPoll()
{
    // A new generation makes the old request's callback return early if it still arrives after the
    // cancel.
    ++m_pollGeneration;
    if (m_openPoll)
        m_openPoll->cancel();
    m_openPoll.reset();
    // Cleared here so the next tick can start a request at once.
    m_pollOpen = false;
}

void InteractiveViewController::showDeviceName()
{
    if (!m_deviceText || !m_selectedDeviceObj)
        return;
    m_deviceText->setText(QStringLiteral("   输出盒子: %1").arg(m_selectedDeviceObj->name));
    // Cursor at 0 shows the start of a long name rather than its end.
    m_deviceText->setCursorPosition(0);
}

void InteractiveViewController::selectedDeviceDoSomething()
{
    if (!m_selectedDeviceObj)
        return;
    // Stop then start restarts the timer and drops any open poll, so no reply from an earlier box
    // is applied.
    stopPolling();
    startPolling();
    showDeviceName();
    NetRequestComData::shareComData().setSelectedDeviceObj(m_selectedDeviceObj);
}

void InteractiveViewController::requestVideoInfo()
{
    // One poll at a time: a box that is slow to answer is not asked again
    // until its request has ended (reply, failure or time-out).
    if (!m_selectedDeviceObj || m_pollOpen)
        return;
    m_pollOpen = true;
    // Captured now; a dropOpenPoll before the reply makes it stale, and a stale reply changes
    // nothing, not even m_pollOpen.
    const quint64 generation = m_pollGeneration;
    m_openPoll = m_commands->requestPlayState(
        m_selectedDeviceObj->ctrl_ips(), [this, generation](const PlayStateReply& reply) {
            if (generation != m_pollGeneration)
                return;
            // Cleared before applying so the next tick may poll again; failures and time-outs come
            // through here too, as Failed.
            m_pollOpen = false;
            m_openPoll.reset();
            applyPlayState(reply);
            // Emitted after every reply that is not stale, whatever its outcome.
            emit playStateReplied();
        });
}

void InteractiveViewController::applyPlayState(const PlayStateReply& reply)
{
    // The thumb stays under the finger while the slider is held.
    if (!m_progressSlider || m_progressSlider->isTracking())
        return;
    // NoBody keeps the slider as it is; Failed disables it and resets it to 0.
    switch (reply.outcome) {
    case PlayStateReply::NoBody:
        return;
    case PlayStateReply::Failed:
        m_progressSlider->setEnabled(false);
        m_progressSlider->setValue(0);
        return;
    case PlayStateReply::Read:
        break;
    }
    const PlayState& s = reply.state;
    // Seekable only with a positive length, a stream that is not live and a position not below 0:
    // now_pos 300 with time_len 1200 gives 0.25, a live stream gives 0 and a disabled slider.
    const bool enabled = s.time_len > 0 && !s.isLive && s.now_pos >= 0;
    m_progressSlider->setEnabled(enabled);
    m_progressSlider->setValue(enabled ? double(s.now_pos) / double(s.time_len) : 0.0);
    // Kept as ints for the seek arithmetic in progressVauleEnd.
    m_videoRuntime = toInt(double(s.now_pos));
    m_videoDuration = toInt(double(s.time_len));
}

void InteractiveViewController::requestControlBoxBy(const QString& key)
{
    // Without a chosen box nothing is sent and a toast is shown instead.
    if (!m_selectedDeviceObj) {
        ShareMethods::showToastBy(QStringLiteral("请选择设备"), view());
        return;
    }
    m_commands->requestControlBoxBy(m_selectedDeviceObj->ctrl_ips(), key, [this](bool ok) {
        // Any failure, an unusable address included, shows a toast; success is silent.
        if (!ok)
            ShareMethods::showToastBy(QStringLiteral("请求失败，请重试！"), view());
    });
}

void InteractiveViewController::dragVideoBySeekTime(int seekTime)
{
    // Nothing is sent without a chosen box, and the seek's result is not checked.
    if (m_selectedDeviceObj)
        m_commands->dragVideoBySeekTime(m_selectedDeviceObj->ctrl_ips(), seekTime);
}

void InteractiveViewController::progressVauleEnd()
{
    const double value = m_progressSlider->value();
    // Fraction times duration in float, then truncated: 0.25 × 1200 gives 300.
    m_videoRuntime = toInt(double(float(value) * float(m_videoDuration)));
    dragVideoBySeekTime(m_videoRuntime);
    // A drag to the very end puts the thumb back at 0 after the seek has been sent.
    if (value == 1.0)
        m_progressSlider->setValue(0);
}

// ---------------------------------------------------------------------------
// Keys

void InteractiveViewController::setPadImage(const QString& name)
{
    m_padImageName = name;
    // The name is kept even before the pad exists.
    if (m_controlImageView)
        m_controlImageView->setImage(UIImage::imageNamed(name));
}

void InteractiveViewController::clickWhichSector(int sectorType)
{
    // Shows the pressed sector's focus image, such as "up_focus"; an unknown type changes nothing.
    for (const auto& s : Sectors)
        if (s.type == sectorType)
            setPadImage(s.focusName + QStringLiteral("_focus"));
}

void InteractiveViewController::touchWhichSectorEnd(int sectorType)
{
    // The pad is restored first, then the sector's key is sent.
    setPadImage(PadImage);
    for (const auto& s : Sectors)
        if (s.type == sectorType)
            requestControlBoxBy(s.key);
}

void InteractiveViewController::clickOK()
{
    setPadImage(QStringLiteral("ok_focus"));
}

void InteractiveViewController::clickOKEnd()
{
    setPadImage(PadImage);
    requestControlBoxBy(BoxKey::Enter);
}

void InteractiveViewController::backOKToNormal()
{
    setPadImage(PadImage);
}

void InteractiveViewController::bottomViewAction(int tag)
{
    // Tag 0 is the menu button, tag 1 the back button.
    if (tag == 0)
        requestControlBoxBy(BoxKey::HomePage);
    else if (tag == 1)
        requestControlBoxBy(BoxKey::Return);
}

// ---------------------------------------------------------------------------
// The drop-down

bool InteractiveViewController::isDeviceListOpen() const
{
    // Any height other than 0 counts as open, including a list still animating.
    return m_deviceTable && m_deviceTable->height() != 0;
}

void InteractiveViewController::toggleDeviceList()
{
    if (!m_deviceTable)
        return;
    QRect target = m_deviceTable->geometry();
    // The target comes from the current height, so a list caught mid-animation with height above 0
    // is closed.
    target.setHeight(m_deviceTable->height() == 0 ? ListHeight : 0);
    Animation::animateFrame(m_deviceTable, target, ListDuration);
}

void InteractiveViewController::closeDeviceList()
{
    if (!m_deviceTable)
        return;
    QRect target = m_deviceTable->geometry();
    target.setHeight(0);
    Animation::animateFrame(m_deviceTable, target, ListDuration);
}

void InteractiveViewController::reloadDeviceTable()
{
    if (!m_deviceTable)
        return;
    m_deviceTable->reloadData();
    // The note shows only while no box is known.
    m_noBoxNote->setListEmpty(m_devicesArray.isEmpty());
    // The old selection is cleared so that only the chosen box's row is marked after a reload.
    if (const auto selected = m_deviceTable->indexPathForSelectedRow())
        m_deviceTable->deselectRowAtIndexPath(*selected, false);
    if (!m_selectedDeviceObj)
        return;
    // The chosen box's row by its key, address and all: boxes may share a
    // hardware address.
    for (int row = 0; row < m_devicesArray.size(); ++row) {
        const MultiObjectPtr& box = m_devicesArray.at(row);
        // Two boxes with the same mac but different control addresses are told apart; the first
        // row that matches both wins.
        if (box->mac == m_selectedDeviceObj->mac && box->ctrl_ips() == m_selectedDeviceObj->ctrl_ips()) {
            m_deviceTable->selectRowAtIndexPath(IndexPath::forRow(row, 0), false, TableView::ScrollPosition::None);
            break;
        }
    }
}

void InteractiveViewController::didSelectDevice(int row)
{
    if (row < 0 || row >= m_devicesArray.size())
        return;
    // A poll still waiting on the last box does not hold up the new one.
    if (m_devicesArray.at(row) != m_selectedDeviceObj)
        dropOpenPoll();
    m_selectedDeviceObj = m_devicesArray.at(row);
    NetRequestComData::shareComData().setSelectedDeviceObj(m_selectedDeviceObj);
    showDeviceName();
    closeDeviceList();
    // Polling restarts only if it had stopped; a running timer polls the new box on its next tick.
    if (!isPolling())
        startPolling();
}

void InteractiveViewController::getOrRefreshDeviceList()
{
    m_refreshBtn->hide();
    m_refreshSpinner->startAnimating();
    // The list is reread from the API only after RefreshDelay, with the spinner shown meanwhile.
    UITimer::singleShot(RefreshDelay, this, [this] {
        m_refreshBtn->show();
        m_refreshSpinner->stopAnimating();
        m_devicesArray = m_api->devices();
        reloadDeviceTable();
        // With any box known, the list scrolls back to its first row.
        if (!m_devicesArray.isEmpty())
            m_deviceTable->scrollToRowAtIndexPath(IndexPath::forRow(0, 0), TableView::ScrollPosition::Top, true);
    });
}
