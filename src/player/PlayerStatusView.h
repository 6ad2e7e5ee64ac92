// The black curtain over the player picture while nothing can be shown:
// loading (spinner and text), a failure (text and replay button) or a login
// prompt (login button). Each state is one status code. While visible it also
// offers the full-screen switch and shows the gesture tips at its sides.
#pragma once

#include "uikit/Delegate.h"
#include "uikit/View.h"

class ActivityIndicatorView;
class ALButton;
class Button;
class ImageView;
class Label;

enum PlayerStatusType {
    PlayerStatusTypeNone = 0,
    PlayerStatusTypeLoading = 1,
    PlayerStatusTypeRetry = 4,
    PlayerStatusTypeLogin = 6,
};

class PlayerStatusViewDelegate : public DelegateBase {
public:
    virtual void fullScreen(bool full) { Q_UNUSED(full); }
    virtual void replay() {}
    virtual void requestToPlay() {}
    virtual void hiddenAllComponents() {}
    virtual void gotoLogin() {}
};

class PlayerStatusView : public View {
    Q_OBJECT
public:
    explicit PlayerStatusView(QWidget* parent = nullptr);

    PlayerStatusViewDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(PlayerStatusViewDelegate* delegate) { m_delegate = delegate; }

    // Read by the layout pass (tip image size, full-screen button); setting it
    // lays out nothing by itself.
    bool isFullScreen() const { return m_isFullScreen; }
    void setIsFullScreen(bool full) { m_isFullScreen = full; }

    int playerStatusType() const { return m_playerStatusType; }
    void setPlayerStatusType(int type) { m_playerStatusType = type; }

    // Codes: 0 and 2 hide the curtain; 1 loading with the text; 3 replay
    // (asks replay); 4 and 5 retry (ask requestToPlay); 6 the login button
    // titled with the text. Other codes show the logo and the text only.
    void setStatusBy(int type, const QString& text);

    // The layout for the current size and mode (run on every resize).
    void layoutSubviews();

    Label* showWordLabel() const { return m_showWordLabel; }
    ActivityIndicatorView* loadingActivityIndicatorView() const { return m_loadingActivityIndicatorView; }
    Button* replayButton() const { return m_replayButton; }
    Button* fullScreenBtn() const { return m_fullScreenBtn; }
    Button* loginBtn() const { return m_loginBtn; }
    ImageView* logoImgView() const { return m_logoImgView; }
    ImageView* leftTipImageView() const { return m_leftTipImageView; }
    ImageView* rightTipImageView() const { return m_rightTipImageView; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void replayOrRequestToPlay();
    void fullScreen();
    void gotoLogin();

    DelegatePtr<PlayerStatusViewDelegate> m_delegate;
    ImageView* m_logoImgView;
    Label* m_showWordLabel;
    ActivityIndicatorView* m_loadingActivityIndicatorView;
    Button* m_replayButton;
    Button* m_fullScreenBtn;
    ImageView* m_leftTipImageView;
    ImageView* m_rightTipImageView;
    Button* m_loginBtn;
    bool m_isFullScreen = false;
    int m_playerStatusType = PlayerStatusTypeNone;
};
