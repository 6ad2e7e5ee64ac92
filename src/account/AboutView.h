// The About page: the download code and its version line (while the store
// check allows them), then a paragraph that presents the program.
#pragma once

#include "uikit/ImageView.h"
#include "uikit/Label.h"
#include "uikit/View.h"

#include <QPointer>

class AboutView : public View {
    Q_OBJECT
public:
    static const QString& introduction();
    // Left and right of the paragraph.
    static constexpr int ParagraphMargin = 16;

    // qrCodeVisible: whether the download code and version line show; version:
    // the running version, put into "v%1下载地址".
    AboutView(const QRect& frame, bool qrCodeVisible, const QString& version, QWidget* parent = nullptr);

    ImageView* codeImageView() const { return m_codeImage; }
    Label* versionLabel() const { return m_versionLabel; }
    Label* paragraphLabel() const { return m_paragraph; }

private:
    QPointer<ImageView> m_codeImage;
    QPointer<Label> m_versionLabel;
    QPointer<Label> m_paragraph;
};
