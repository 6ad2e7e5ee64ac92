#include "account/AccountViewController.h"

#include "account/PersonalInfoView.h"

AccountViewController::AccountViewController(QObject* parent) : BaseViewController(parent) {}

PersonalInfoView* AccountViewController::personalInfoView() const
{
    return static_cast<PersonalInfoView*>(m_personalInfoView.data());
}

void AccountViewController::setPersonalInfoView(PersonalInfoView* view)
{
    m_personalInfoView = view;
}

void AccountViewController::userLogin()
{
    if (PersonalInfoView* view = personalInfoView())
        view->loginSuccess();
}
