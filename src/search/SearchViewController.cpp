#include "search/SearchViewController.h"

SearchViewController::SearchViewController(QObject* parent) : BaseViewController(parent) {}

void SearchViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setCustomRightButtonBy(QPixmap());
    needBackBtn();
}

void SearchViewController::clickLeftButton() { dismissViewControllerAnimated(true); }
