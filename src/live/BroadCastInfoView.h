// The radio panel under the small player while a radio channel plays: "您正在收听",
// the station's name in large type and one play/pause button; when playing
// needs a login, a framed "请登录收听" button takes the button's place.
#pragma once

#include "uikit/Control.h"
#include "uikit/Delegate.h"
#include "uikit/Label.h"

class BroadCastInfoViewProtocol : public DelegateBase {
public:
    // The play/pause button was tapped; it shows its new state already.
    virtual void playPauseBtnClicked(Button* /*button*/) {}
    virtual void gotoLogin() {}
};

class BroadCastInfoView : public View {
    Q_OBJECT
public:
    explicit BroadCastInfoView(const QRect& frame, QWidget* parent = nullptr);

    void setDelegate(BroadCastInfoViewProtocol* delegate) { m_delegate = delegate; }
    BroadCastInfoViewProtocol* delegate() const { return m_delegate.get(); }

    // Normal image "broadcast_play", selected image "broadcast_pause". The owner
    // sets its selected state from the player (selected while playing).
    Button* playPauseBtn() const { return m_playPauseBtn; }
    Label* tipLabel() const { return m_tipLabel; }
    Label* broadcastNameLab() const { return m_broadcastNameLab; }
    Button* noLoginBtn() const { return m_noLoginBtn; }

    // A station starts: its name, the play/pause button in the play state, no login button.
    void loadingWithBroadCastName(const QString& name);
    // Playing needs a login: the login button instead of the play/pause button.
    void noLogin();

    // The buttons' actions.
    void playPauseBroadcast();
    void gotoLogin();

private:
    DelegatePtr<BroadCastInfoViewProtocol> m_delegate;
    Label* m_tipLabel = nullptr;
    Label* m_broadcastNameLab = nullptr;
    Button* m_playPauseBtn = nullptr;
    Button* m_noLoginBtn = nullptr;
};
