#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// The pages' message box: modal, titled "NV Slicora", a single OK button, in
// the style of its parent. i_Detail, when given, stands under the text (Qt's
// informative text).
void ShowPageMessageBox(QWidget* i_Parent, QMessageBox::Icon i_Icon, const QString& i_Text,
                        const QString& i_Detail = QString());

// Where the pages' messages go instead of a box, for programs that run the
// pages without a window; a message's detail follows its text on the lines
// after it. An empty sink restores the boxes.
using PageMessageSink = std::function<void(QMessageBox::Icon i_Icon, const QString& i_Text)>;
void SetPageMessageSink(PageMessageSink i_Sink);
