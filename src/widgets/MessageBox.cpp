#include "widgets/MessageBox.h"

#include <QLabel>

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

void ShowPageMessageBox(QWidget* i_Parent, QMessageBox::Icon i_Icon, const QString& i_Text, const QString& i_Detail)
{
    if (pageMessageSink()) {
        pageMessageSink()(i_Icon, i_Detail.isEmpty() ? i_Text : i_Text + QLatin1Char('\n') + i_Detail);
        return;
    }
    QMessageBox box(i_Icon, QStringLiteral("NV Slicora"), i_Text, QMessageBox::NoButton, i_Parent,
                    Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    // Labels, prefixes and file names are shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    if (!i_Detail.isEmpty()) {
        box.setInformativeText(i_Detail);
        // Qt gives the box's text format to its main text only.
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            label->setTextFormat(Qt::PlainText);
    }
    box.exec();
}
