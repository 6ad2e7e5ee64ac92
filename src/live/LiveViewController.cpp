#include "live/LiveViewController.h"

LiveViewController::LiveViewController(QObject* parent) : BaseViewController(parent) {}
