#include "account/AccountViewController.h"

AccountViewController::AccountViewController(QObject* parent) : BaseViewController(parent) {}
