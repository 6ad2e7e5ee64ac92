#include "home/DiscoverViewController.h"

DiscoverViewController::DiscoverViewController(QObject* parent) : BaseViewController(parent) {}
