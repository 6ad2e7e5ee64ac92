// The login sheet: a 600 x 600 form sheet with a white 44-point bar holding
// "返回" and, below it, the login-only account form. A login in the form
// closes the sheet and tells the account tab. Made for each opening.
#pragma once

#include "account/PersonalInfoView.h"
#include "uikit/Control.h"
#include "uikit/NavigationController.h"
#include "uikit/ViewController.h"

#include <QPointer>
#include <functional>

class NetRequestClient;

class LoginSheet : public ViewController {
    Q_OBJECT
public:
    static constexpr int SheetSize = 600;
    static constexpr int BarHeight = NavigationBar::BarHeight;

    // fromVC: the form's fromVC (the screen that presents the sheet); client:
    // the CMS client (the shared one when null).
    explicit LoginSheet(ViewController* fromVC, NetRequestClient* client = nullptr, QObject* parent = nullptr);

    // Presents the sheet on presenter (on what it already presents, if anything)
    // and, once it is up, places it: 600 x 600, centred in the window, so that
    // all of it is on the screen.
    void presentFrom(ViewController* presenter);
    // Closes this sheet when it is still presented; nothing otherwise.
    void close();

    // The back button's action; closes the sheet when not set.
    std::function<void()> onBack;

    PersonalInfoView* form() const { return m_form; }
    Button* backButton() const { return m_back; }

protected:
    void viewDidLoad() override;

private:
    QPointer<ViewController> m_fromVC;
    NetRequestClient* m_client = nullptr;
    QPointer<PersonalInfoView> m_form;
    QPointer<Button> m_back;
};
