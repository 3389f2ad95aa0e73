#include "widgets/MessageBox.h"

namespace {
PageMessageSink& pageMessageSink()
{
    static PageMessageSink sink;
    return sink;
}
} // namespace

void SetPageMessageSink(PageMessageSink i_Sink)
{
    pageMessageSink() = std::move(i_Sink);
}

void ShowPageMessageBox(QWidget* i_Parent, QMessageBox::Icon i_Icon, const QString& i_Text)
{
    if (pageMessageSink()) {
        pageMessageSink()(i_Icon, i_Text);
        return;
    }
    QMessageBox box(i_Icon, QStringLiteral("NV Slicora"), i_Text, QMessageBox::NoButton, i_Parent,
                    Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    // Labels, prefixes and file names are shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
