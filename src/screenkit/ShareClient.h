// The social-share client as the screens see it: an interface the program
// implements; the program's links hand it out (AppLinks::shareClient).
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

class ViewController;

class ShareClient {
public:
    virtual ~ShareClient() = default;
    virtual void setAppKey(const QString& appKey) = 0;
    virtual void setWXAppId(const QString& appId, const QString& appSecret, const QString& url) = 0;
    virtual void setQQWithAppId(const QString& appId, const QString& appKey, const QString& url) = 0;
    // QQ login through a web page when the QQ program is missing.
    virtual void setSupportWebView(bool on) = 0;
    virtual void openNewSinaSSOWithRedirectURL(const QString& redirectUrl) = 0;
    virtual void openRenrenSSO() = 0;
    // An incoming URL; true when it was the share client's own.
    virtual bool handleOpenURL(const QUrl& url) = 0;

    // The platform icon sheet, presented over presenter's view. With
    // directShare a platform chosen there shares at once, without an edit page.
    struct IconSheet {
        QString appKey;
        QString text;
        QString imageName;    // a program image ("icon-76")
        QStringList platforms; // "wxsession", "wxtimeline", "sina", "renren", "qzone"
        bool landscapeOnly = true;
        bool toastInCentre = true; // the completion toast
        bool directShare = false;
    };
    virtual void presentSnsIconSheetView(ViewController* presenter, const IconSheet& sheet)
    {
        Q_UNUSED(presenter);
        Q_UNUSED(sheet);
    }
    // Whether the QQ program is installed (never, on this desktop).
    virtual bool isQQInstalled() const { return false; }
};
