/*
 * Sets up the login sheet: a 600-point square form sheet with a 44-point bar, a back button and
 * the account form, which is told its presenting screen and this sheet. presentFrom climbs to the
 * topmost presented controller and, once the sheet is up, resizes and centres its container.
 */
#include "account/LoginSheet.h"

#include "account/PersonalInfoView.h"
#include "uikit/Control.h"
#include "uikit/Font.h"
#include "uikit/Geometry.h"
#include "uikit/ViewHelpers.h"

LoginSheet::LoginSheet(ViewController* fromVC, NetRequestClient* client, QObject* parent)
    : ViewController(parent)
    , m_fromVC(fromVC)
    , m_client(client)
{
    setModalPresentationStyle(PresentationStyle::FormSheet);
    setPreferredContentSize(QSize(SheetSize, SheetSize));
}

void LoginSheet::viewDidLoad()
{
    QWidget* root = view();
    auto* bar = new View(root);
    bar->setGeometry(0, 0, LandscapeScreenWidth, BarHeight);
    bar->setBackgroundColor(Qt::white);

    m_back = new Button(root);
    m_back->setGeometry(0, 0, 80, BarHeight);
    m_back->setTitle(QStringLiteral("返回"));
    m_back->setTitleColor(ThemeColor);
    m_back->setTitleFont(Font::boldSystem(20));
    // onBack, when set, replaces the plain close.
    connect(m_back, &Control::touchUpInside, this, [this] {
        if (onBack)
            onBack();
        else
            close();
    });

    m_form = new PersonalInfoView(QRect(0, BarHeight, SheetSize, SheetSize), nullptr, root, m_client);
    m_form->setFromVC(m_fromVC);
    m_form->setLoginSheet(this);
}

void LoginSheet::presentFrom(ViewController* presenter)
{
    // Presenting from a controller that already presents something would fail, so the sheet goes
    // on top of the chain.
    while (presenter && presenter->presentedViewController())
        presenter = presenter->presentedViewController();
    if (!presenter) {
        // With nothing to present from, the sheet deletes itself.
        deleteLater();
        return;
    }
    QPointer<LoginSheet> self(this);
    presenter->presentViewController(this, true, [self] {
        QWidget* container = self ? self->presentationContainer() : nullptr;
        if (!container || !container->parentWidget())
            return;
        container->setGeometry(0, 0, SheetSize, SheetSize);
        UI::setCenter(container, container->parentWidget()->width() / 2.0,
                      container->parentWidget()->height() / 2.0);
    });
}

void LoginSheet::close()
{
    if (presentingViewController())
        dismissViewControllerAnimated(true);
}
