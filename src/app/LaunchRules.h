// The decisions of the start-up, apart from the screens that show them: what
// the store's answer leads to, which store page may be opened, the text of the
// feedback-replies alert and where the start-up advertisement's image comes
// from.
#pragma once

#include "app/VersionCheck.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <optional>

inline constexpr int UpdateAlertTag = 888;
inline constexpr int FeedbackAlertTag = 666;

struct UpdatePrompt {
    bool showAlert = false;      // the store has a newer version
    bool qrCodeVisible = true;   // qrCodeByAppstoreVersionVisible afterwards
    QString title;               // "Vexo HD %1版本更新"
    QString message;             // the release notes
    QString versionUrl;          // the store page of the newer version
    QStringList buttons;         // cancel first: "暂不更新", "立即更新"
};

// What a store answer means for the running version.
UpdatePrompt updatePromptFor(const QString& runningVersion, const StoreRelease& release);

// The store page to open for "立即更新": the page's own address, and only an
// https one with a host. There is no store program on the desktop to hand it to.
std::optional<QUrl> storePageUrl(const QString& versionUrl);

struct RepliesAlert {
    QString title;    // "有%1条新回复"
    QString message;  // one numbered block per reply
    QStringList buttons; // "取消", "查看"
};

// The alert for the feedback client's check result; nothing without user info
// or without any reply in its "newReplies" list.
std::optional<RepliesAlert> feedbackRepliesAlert(const QVariant& userInfo);

// Where the start-up advertisement's picture comes from.
struct StartupAdImage {
    enum class Source { StoredImage, LaunchImage };
    Source source = Source::LaunchImage;
    QImage image; // the stored picture; null when it does not decode (the view stays empty)
};

// The stored picture when "APP_AD_IMAGE_FILE" is not empty, else the launch image.
StartupAdImage startupAdImage(const QString& storedFile, const QByteArray& storedData);
