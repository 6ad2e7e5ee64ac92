// The account tab "账户".
#pragma once

#include "Common/BaseViewController.h"

#include <QPointer>
#include <QWidget>

class PersonalInfoView;

class AccountViewController : public BaseViewController {
    Q_OBJECT
public:
    explicit AccountViewController(QObject* parent = nullptr);

    // The personal-information page (the account form in full mode, made with this screen).
    PersonalInfoView* personalInfoView() const;
    void setPersonalInfoView(PersonalInfoView* view);

    // A login made in the login sheet: the personal-information page shows the profile.
    void userLogin();

private:
    QPointer<QWidget> m_personalInfoView;
};
