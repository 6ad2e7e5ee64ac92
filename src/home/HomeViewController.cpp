#include "home/HomeViewController.h"

HomeViewController::HomeViewController(QObject* parent) : BaseViewController(parent) {}
