/*
 * Lays out the About page once, at construction, with fixed positions. When the download code is
 * shown, the image is centred 40 points from the top and the version label sits 18 points under
 * it. The paragraph starts 20 points under that label, or 20 points from the top when there is no
 * code.
 */
#include "account/AboutView.h"

#include "uikit/Font.h"
#include "uikit/Geometry.h"
#include "uikit/ImageView.h"
#include "uikit/Label.h"
#include "uikit/UIImage.h"

const QString& AboutView::introduction()
{
    // The text is built on the first call and shared after that; its leading spaces indent the
    // first line.
    static const QString text = QStringLiteral(
        "       Vexo是有线电视运营商为用户打造的移动视频客户端。界面简洁，操作方便，"
        "汇集电视剧、电影、动漫、体育等各类精彩视频，支持在线播放、全屏播放和视频搜索，"
        "标清、高清节目流畅播放；提供60多个电视直播频道，直播无延迟，并可回看一周内的节目；"
        "在运营商自有网络中观看，播放更加流畅。");
    return text;
}

AboutView::AboutView(const QRect& frame, bool qrCodeVisible, const QString& version, QWidget* parent)
    : View(parent)
{
    setGeometry(frame);
    const int w = width();
    double paragraphTop = 20;

    if (qrCodeVisible) {
        m_codeImage = new ImageView(UIImage::imageNamed(QStringLiteral("iPadCodeImage")), this);
        m_codeImage->setObjectName(QStringLiteral("codeImage"));
        m_codeImage->sizeToFit();
        // Centred horizontally at (w - image width) / 2, so a 200-wide image in a 600-wide page
        // goes at x 200.
        UI::setOrigin(m_codeImage, (w - m_codeImage->width()) / 2.0, 40);

        m_versionLabel = new Label(QStringLiteral("v%1下载地址").arg(version), this);
        m_versionLabel->setFont(Font::system(18));
        m_versionLabel->setTextColor(Qt::black);
        m_versionLabel->setTextAlignment(Qt::AlignHCenter);
        const QRect image = m_codeImage->geometry();
        m_versionLabel->setGeometry(image.x(), image.y() + image.height() + 18, image.width(), 20);
        // QRect::bottom() is one less than y + height, hence the + 1 before the 20-point gap.
        paragraphTop = m_versionLabel->geometry().bottom() + 1 + 20;
    }

    // Broken where the line-breaking rules allow (no line starts with a
    // closing mark such as "、" or "。"), with the same margin on both sides.
    m_paragraph = new Label(introduction(), this);
    m_paragraph->setNumberOfLines(0);
    m_paragraph->setLineBreakMode(Label::LineBreak::WordWrapping);
    m_paragraph->setTextColor(Qt::black);
    // The paragraph's height stays 150 however many lines the text wraps to.
    m_paragraph->setGeometry(ParagraphMargin, int(paragraphTop), w - 2 * ParagraphMargin, 150);
}
