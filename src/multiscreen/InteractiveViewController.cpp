#include "multiscreen/InteractiveViewController.h"

#include <QPixmap>

InteractiveViewController::InteractiveViewController(QObject* parent) : BaseViewController(parent)
{
    setTitle(QStringLiteral("多屏互动"));
}

void InteractiveViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setCustomRightButtonBy(QPixmap());
    needBackBtn();
}
