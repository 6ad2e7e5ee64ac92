/*
 * Pure decisions taken at start-up, kept apart from the screens that show them. updatePromptFor
 * turns a store release into an UpdatePrompt, storePageUrl checks a store address before it is
 * opened, feedbackRepliesAlert builds the text of the new-replies alert from a loosely typed
 * variant, and startupAdImage picks between the stored picture and the launch image. They share no
 * state and can be called in any order.
 */
#include "app/LaunchRules.h"

#include "platform/Safe.h"
#include "uikit/Geometry.h"
#include "uikit/UIImage.h"

UpdatePrompt updatePromptFor(const QString& runningVersion, const StoreRelease& release)
{
    UpdatePrompt prompt;
    // A positive order hides the QR code with no alert, zero keeps every default, and only a
    // negative order builds the alert.
    const int order = compareVersions(runningVersion, release.version);
    if (order > 0) {
        prompt.qrCodeVisible = false;
        return prompt;
    }
    if (order == 0)
        return prompt;
    prompt.showAlert = true;
    prompt.versionUrl = release.trackViewUrl;
    prompt.title = QStringLiteral("Vexo HD %1版本更新").arg(release.version);
    prompt.message = release.releaseNotes;
    prompt.buttons = {QStringLiteral("暂不更新"), QStringLiteral("立即更新")};
    return prompt;
}

std::optional<QUrl> storePageUrl(const QString& versionUrl)
{
    const QUrl url(versionUrl, QUrl::StrictMode);
    // Anything that fails to parse strictly, is not https or has an empty host gives nothing, so
    // only a full https address reaches the caller.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

namespace {

// Turns a reply field into text: strings as they are, numbers through Safe::numberText, anything
// else empty.
QString text(const QVariant& v)
{
    if (Safe::isString(v))
        return v.toString();
    if (Safe::isNumber(v))
        return Safe::numberText(v);
    return QString();
}

} // namespace

std::optional<RepliesAlert> feedbackRepliesAlert(const QVariant& userInfo)
{
    if (Safe::isNil(userInfo) || Safe::isNullObject(userInfo))
        return std::nullopt;
    const QVariant replies = Safe::objectForKeyInSafe(userInfo, QStringLiteral("newReplies"));
    // A missing key, a value that is not a list, or an empty list all give no alert.
    if (!Safe::isList(replies) || replies.toList().isEmpty())
        return std::nullopt;
    const QVariantList list = replies.toList();
    RepliesAlert alert;
    alert.title = QStringLiteral("有%1条新回复").arg(list.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QVariant reply = list.at(i);
        const QString datetime = text(Safe::objectForKeyInSafe(reply, QStringLiteral("datetime")));
        // For two replies the message reads "1 .......<datetime>.......", a CRLF, the content and
        // two CRLFs, then the same for "2". A missing datetime leaves nothing between the dots.
        alert.message += QStringLiteral("%1 .......%2.......\r\n").arg(QString::number(i + 1), datetime);
        alert.message += text(Safe::objectForKeyInSafe(reply, QStringLiteral("content")));
        alert.message += QStringLiteral("\r\n\r\n");
    }
    alert.buttons = {QStringLiteral("取消"), QStringLiteral("查看")};
    return alert;
}

StartupAdImage startupAdImage(const QString& storedFile, const QByteArray& storedData)
{
    StartupAdImage ad;
    // An empty file name keeps the default Source::LaunchImage with a null image.
    if (storedFile.isEmpty())
        return ad;
    // The source stays StoredImage even when decoding fails and the image is null.
    ad.source = StartupAdImage::Source::StoredImage;
    // Stored as the downloaded picture was; read under the same rules.
    ad.image = UIImage::decodePeerPicture(storedData, QSize(LandscapeScreenWidth, LandscapeScreenHeight),
                                          Qt::IgnoreAspectRatio);
    return ad;
}
