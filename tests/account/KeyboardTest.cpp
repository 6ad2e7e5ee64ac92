// The keyboard on the account forms: return moves along a page's fields and
// never submits, tab stays within the page on display, number fields take
// digits only, password fields show dots, a click beside the fields ends editing.
#include "AccountTestSupport.h"

#include "account/AlreadyLoginView.h"

#include <QApplication>
#include <QTest>

using namespace accounttest;

namespace {

// The focused widget as a TextField; nullptr when nothing has focus or the focused widget isn't a
// TextField.
TextField* focused()
{
    return qobject_cast<TextField*>(QApplication::focusWidget());
}

// Focus after each key, starting on the first field; nullptr where no field has it.
QList<TextField*> walk(const QList<TextField*>& fields, Qt::Key key, int presses,
                       Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // fields must not be empty; the walk always starts from the first field.
    fields.first()->becomeFirstResponder();
    QList<TextField*> out;
    for (int i = 0; i < presses; ++i) {
        // The key goes to whatever holds focus now; once nothing does, the walk stops, so the list
        // can be shorter than presses.
        QWidget* target = QApplication::focusWidget();
        if (!target)
            break;
        QTest::keyClick(target, key, modifiers);
        out << focused();
    }
    return out;
}

} // namespace

TEST(AccountKeyboard, ReturnWalksEachPageAndSubmitsNothing)
{
    CannedCms cms;
    cms.session->setUserObject(makeUser("13800000001", "张三"));
    Host host(*cms.client);
    PersonalInfoView* f = host.form;
    AlreadyLoginView* profile = f->alreadyLoginView();
    // The pages chained below run in order. Each open step closes the page before it: reset hides
    // registration, password change hides reset and shows the profile again, and nickname closes
    // the password page, leaving edit-info.
    UI::setAlpha(profile, 0.0); // the pages below the profile

    struct Chain {
        const char* name;
        std::function<void()> open;
        QList<TextField*> fields;
    };
    const std::vector<Chain> chains = {
        {"login", [] {}, {f->login_phoneText(), f->login_passwordText()}},
        {"registration", [f] { f->goToRegisterView(); },
         {f->register_phoneText(), f->register_inLessText(), f->register_usernameText(), f->register_passwordText(),
          f->register_cfpasswordText()}},
        {"reset", [f] { f->hiddenReigsterView(); f->showOrHiddenResetPWView(); },
         {f->resetPW_phoneText(), f->resetPW_validText(), f->resetPW_pwdText(), f->resetPW_cfPwdText()}},
        {"password change", [f, profile] { f->showOrHiddenResetPWView(); UI::setAlpha(profile, 1.0);
                                            profile->showOrHiddenEditInfoView(); profile->showOrHiddenEditPWView(); },
         {profile->validNumberText(), profile->orginPwdText(), profile->newPwdText(), profile->cfPwdText()}},
        {"nickname", [profile] { profile->showOrHiddenEditPWView(); }, {profile->nickNameField()}},
    };
    for (const Chain& chain : chains) {
        SCOPED_TRACE(chain.name);
        chain.open();
        for (TextField* field : chain.fields)
            field->setText("1234567");
        QList<TextField*> expected = chain.fields.mid(1);
        // For login this expects [password, nullptr]: one press moves on, and the next one leaves
        // no field focused.
        expected << nullptr; // the last one gives up the focus
        EXPECT_EQ(walk(chain.fields, Qt::Key_Return, int(chain.fields.size())), expected);
    }
    // Time for a stray request or toast to appear; none may, so return submitted nothing.
    settle(50);
    EXPECT_EQ(cms.requestCount(), 0);
    EXPECT_TRUE(toasts(host.accountView()).isEmpty());
}

TEST(AccountKeyboard, TabStaysOnThePageOnDisplay)
{
    CannedCms cms;
    Host host(*cms.client);
    PersonalInfoView* f = host.form;

    const QList<TextField*> login{f->login_phoneText(), f->login_passwordText()};
    // Tab from phone gives password, phone, password: it wraps between the two login fields.
    EXPECT_EQ(walk(login, Qt::Key_Tab, 3), (QList<TextField*>{login[1], login[0], login[1]}));
    // Shift-Tab from the first login field wraps to the last.
    EXPECT_EQ(walk(login, Qt::Key_Tab, 1, Qt::ShiftModifier), QList<TextField*>{login[1]});

    f->goToRegisterView();
    const QList<TextField*> reg{f->register_phoneText(), f->register_inLessText(), f->register_usernameText(),
                                f->register_passwordText(), f->register_cfpasswordText()};
    // After registration's last field, Tab wraps to its first field and never to the login fields
    // beneath it.
    EXPECT_EQ(walk(reg, Qt::Key_Tab, 5), (QList<TextField*>{reg[1], reg[2], reg[3], reg[4], reg[0]}));
    // Backtab from the first field goes to the last, then to the fourth.
    EXPECT_EQ(walk(reg, Qt::Key_Backtab, 2), (QList<TextField*>{reg[4], reg[3]}));
}

TEST(AccountKeyboard, FieldsTakeWhatTheyShould)
{
    CannedCms cms;
    cms.session->setUserObject(makeUser("13800000001", "张三"));
    Host host(*cms.client);
    PersonalInfoView* f = host.form;
    AlreadyLoginView* profile = f->alreadyLoginView();

    for (TextField* number : {f->login_phoneText(), f->register_phoneText(), f->register_inLessText(),
                              f->resetPW_phoneText(), f->resetPW_validText(), profile->validNumberText()}) {
        // Cleared first so the text checked is only what was typed: "13a8 -0" keeps its digits,
        // "1380".
        number->clear();
        number->setFocus();
        QTest::keyClicks(number, "13a8 -0");
        EXPECT_EQ(number->text(), "1380");
    }
    for (TextField* secret : {f->login_passwordText(), f->register_passwordText(), f->register_cfpasswordText(),
                              f->resetPW_pwdText(), f->resetPW_cfPwdText(), profile->orginPwdText(),
                              profile->newPwdText(), profile->cfPwdText()})
        EXPECT_EQ(secret->echoMode(), QLineEdit::Password);
    // The nickname field starts with the stored name, so only the end of the text is checked; the
    // blank in "a b" must survive.
    for (TextField* plain : {f->register_usernameText(), profile->nickNameField()}) {
        EXPECT_EQ(plain->echoMode(), QLineEdit::Normal);
        plain->setFocus();
        QTest::keyClicks(plain, "a b");
        EXPECT_TRUE(plain->text().endsWith("a b"));
    }
}

TEST(AccountKeyboard, AClickBesideTheFieldsEndsEditing)
{
    CannedCms cms;
    Host host(*cms.client);
    UITest::tap(host.form->login_passwordText());
    ASSERT_TRUE(host.form->login_passwordText()->hasFocus());
    // A tap 10 points in from the form's bottom-left corner, off every field, must leave no widget
    // focused.
    UITest::tap(host.form, QPoint(10, host.form->height() - 10));
    EXPECT_EQ(focused(), nullptr);
}
