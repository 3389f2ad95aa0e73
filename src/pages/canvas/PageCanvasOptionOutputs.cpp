// The canvas page's outputs: their list, their views and the three ways to
// edit a rectangle (settings boxes, mouse, quick buttons).
#include "pages/canvas/PageCanvasOption.h"

#include "canvas_items/ClassNvOutputSettingsWidget.h"
#include "canvas_items/ClassNvPushOutputButton.h"
#include "canvas_items/ClassSourceItem.h"
#include "engine/canvas/CanvasEdits.h"
#include "engine/canvas/CanvasGeometry.h"

#include <QSignalBlocker>
#include <QSpacerItem>

#include <limits>

namespace {

// Keeps a button, a settings widget and a canvas item for each output in step with
// m_Setup.outputs, so that one index addresses an output in all four lists. Typed values, mouse
// edits and quick buttons each get a rectangle from a geometry helper and pass it to
// SetOutputRect(), which stores, shows and announces it. Adding and removing change the set-up
// first, then the views, and end with the buttons and selection refreshed. The views report edits
// by their ID, which therefore has to equal their place in the lists.
const QColor kOutputFillColor(0, 0, 0, 30);

// Only marked for translation here; tr() looks the text up when it is shown, so the context given
// must stay the class name.
const char* const kLabelTakenWarning = QT_TRANSLATE_NOOP("PAGE_CANVAS_OPTION",
                                                         "This output name already exists, it cannot be added.");
const char* const kLabelCharactersWarning = QT_TRANSLATE_NOOP(
    "PAGE_CANVAS_OPTION", "This output name may only hold up to %1 letters, digits, underscores, hyphens, "
                          "full stops and blanks, it cannot be added.");

} // namespace

// Tests the set-up and all three view lists, because they differ in length while an output is
// being added: with a third output in the set-up and two sets of views, index 2 is still refused.
// A selection of -1 fails here too.
bool PAGE_CANVAS_OPTION::IsValidOutputIndex(qint64 i_Index) const
{
    return i_Index >= 0 && i_Index < m_Setup.outputs.size() && i_Index < m_OutputItems.size()
        && i_Index < m_OutputButtons.size() && i_Index < m_OutputSettingsWidgets.size();
}

// Asks only the set-up, so it also answers while the views are being rebuilt; an index out of
// range gives a null rectangle.
QRect PAGE_CANVAS_OPTION::GetOutputRect(int i_Index) const
{
    return i_Index >= 0 && i_Index < m_Setup.outputs.size() ? m_Setup.outputs.at(i_Index).rect : QRect();
}

QString PAGE_CANVAS_OPTION::GetOutputLabel(int i_Index) const
{
    return i_Index >= 0 && i_Index < m_Setup.outputs.size() ? m_Setup.outputs.at(i_Index).label : QString();
}

QColor PAGE_CANVAS_OPTION::GetOutputColor(int i_Index) const
{
    return i_Index >= 0 && i_Index < m_Setup.outputs.size() ? m_Setup.outputs.at(i_Index).color : QColor();
}

// The button, settings widget and canvas item of the set-up's output i_Index,
// which is the last one shown so far.
void PAGE_CANVAS_OPTION::CreateOutputViews(int i_Index)
{
    const Canvas::Output& output = m_Setup.outputs.at(i_Index);
    // The spacer keeps the buttons packed at the top; it goes back after the
    // new button.
    for (int i = LayoutVBoxOutputButtons->count() - 1; i >= 0; --i) {
        // takeAt() hands the layout item to the caller, hence the delete. Going from the last
        // index down, a removal does not shift the entries still to be visited.
        if (LayoutVBoxOutputButtons->itemAt(i)->spacerItem())
            delete LayoutVBoxOutputButtons->takeAt(i);
    }
    auto* button = new CLASS_NV_PUSH_OUTPUT_BUTTON(i_Index, output.color);
    m_OutputButtons.append(button);
    button->setText(output.label);
    LayoutVBoxOutputButtons->addWidget(button);
    LayoutVBoxOutputButtons->addSpacerItem(new QSpacerItem(20, 40, QSizePolicy::Fixed, QSizePolicy::Expanding));
    // With -1 the group picks an ID of its own; the page relies on the ID the button sends with
    // its signal instead.
    m_OutputButtonGroup.addButton(button, -1);
    connect(button, &CLASS_NV_PUSH_OUTPUT_BUTTON::SIGNAL_NVPushButtonOutputClicked, this,
            &PAGE_CANVAS_OPTION::SLOT_ClickOutputsButton);

    const int width = m_Setup.screen.width();
    const int height = m_Setup.screen.height();
    // The bounds come from the screen size: a 1920 x 1080 screen passes 0 to 1920 and 0 to 1080,
    // twice over.
    auto* widget = new CLASS_NV_OUTPUT_SETTINGS_WIDGET(i_Index, output.label, 0, width, 0, height, 0, width, 0, height,
                                                       QMargins(0, 0, 0, 0));
    m_OutputSettingsWidgets.append(widget);
    stackedWidgetOutputSettings->addWidget(widget);
    connect(widget, &CLASS_NV_OUTPUT_SETTINGS_WIDGET::SIGNAL_PosXValueChanged, this,
            &PAGE_CANVAS_OPTION::SLOT_ChangeOutputPosValue);
    connect(widget, &CLASS_NV_OUTPUT_SETTINGS_WIDGET::SIGNAL_PosYValueChanged, this,
            &PAGE_CANVAS_OPTION::SLOT_ChangeOutputPosValue);
    connect(widget, &CLASS_NV_OUTPUT_SETTINGS_WIDGET::SIGNAL_WidthValueChanged, this,
            &PAGE_CANVAS_OPTION::SLOT_ChangeOutputSizeValue);
    connect(widget, &CLASS_NV_OUTPUT_SETTINGS_WIDGET::SIGNAL_HeightValueChanged, this,
            &PAGE_CANVAS_OPTION::SLOT_ChangeOutputSizeValue);
    // Set before the signal is connected, so showing the stored rotation cannot come back as an
    // edit.
    widget->SetRotation(output.rotation);
    // The view shows the screen as the audience sees it: only the file turns.
    connect(widget, &CLASS_NV_OUTPUT_SETTINGS_WIDGET::SIGNAL_RotationChanged, this,
            [this](SDWord i_ID, SDWord i_Degrees) {
                Canvas::SetOutputRotation(m_Setup, i_ID, i_Degrees);
                NoteSetupChange();
            });

    auto* item = new CLASS_SOURCE_ITEM(static_cast<DWord>(i_Index), output.color, kOutputFillColor);
    item->SetLabel(output.label);
    // The view's horizontal scale, given to the new item at once so that it matches the zoom
    // already in use.
    item->SetViewScale(graphicsViewScreen->transform().m11());
    m_OutputItems.append(item);
    m_ScreenScene.addItem(item);
    // Needs the button, widget and item in their lists already, or the index check would skip it.
    // The item's signals are connected afterwards, so this first placement is not taken for a
    // mouse edit.
    ShowOutputRect(i_Index);
    connect(item, &CLASS_SOURCE_ITEM::SIGNAL_ItemSourceSceneBoundingRectChange, this,
            &PAGE_CANVAS_OPTION::SLOT_ChangeItemSourceSceneBoundingRect);
    connect(item, &CLASS_SOURCE_ITEM::SIGNAL_ItemSelectedStateChanged, this,
            &PAGE_CANVAS_OPTION::SLOT_ChangeOutputItemSelectedState);
}

// Removes the views only. The caller changes the set-up and, when later outputs remain, renumbers
// their views.
void PAGE_CANVAS_OPTION::DeleteOutputViews(int i_Index)
{
    delete m_OutputButtons.takeAt(i_Index);
    delete m_OutputSettingsWidgets.takeAt(i_Index);
    CLASS_SOURCE_ITEM* item = m_OutputItems.takeAt(i_Index);
    // The scene gives up ownership of the item here, so it has to be deleted by hand.
    m_ScreenScene.removeItem(item);
    delete item;
}

void PAGE_CANVAS_OPTION::DeleteAllOutputViews()
{
    // Counts by the item list and takes the last entry each time, which relies on the three lists
    // being equally long.
    while (!m_OutputItems.isEmpty())
        DeleteOutputViews(m_OutputItems.size() - 1);
}

// Views made anew for every output of the set-up.
void PAGE_CANVAS_OPTION::ShowOutputs()
{
    DeleteAllOutputViews();
    for (int i = 0; i < m_Setup.outputs.size(); ++i)
        CreateOutputViews(i);
    ShowSelection();
}

// Output i_Index's rectangle written to its item and its settings widget,
// whose boxes report nothing of what the page writes.
void PAGE_CANVAS_OPTION::ShowOutputRect(int i_Index)
{
    if (!IsValidOutputIndex(i_Index))
        return;
    const QRect& rect = m_Setup.outputs.at(i_Index).rect;
    CLASS_SOURCE_ITEM* item = m_OutputItems.at(i_Index);
    item->SetItemPos(rect.left(), rect.top());
    item->SetSize(rect.width(), rect.height());
    CLASS_NV_OUTPUT_SETTINGS_WIDGET* widget = m_OutputSettingsWidgets.at(i_Index);
    // Blocks the widget until the method returns; otherwise a signal from SetValues() would come
    // back through ApplyTypedOutputRect() as if the user had typed.
    const QSignalBlocker blocker(widget);
    widget->SetValues(rect.left(), rect.top(), rect.width(), rect.height());
}

// The index must have been checked by the caller. The rectangle is stored first because
// ShowOutputRect() reads it from the set-up; this also puts a corrected rectangle back into the
// boxes the user typed in.
void PAGE_CANVAS_OPTION::SetOutputRect(int i_Index, const QRect& i_Rect)
{
    m_Setup.outputs[i_Index].rect = i_Rect;
    ShowOutputRect(i_Index);
    NoteSetupChange();
}

void PAGE_CANVAS_OPTION::on_pushButtonAddOutput_clicked()
{
    labelOutputNameWarning->hide();
    if (m_Setup.outputs.size() >= CanvasGeometry::kMaxOutputCount) {
        // At the limit nothing is added; the refresh disables the add button and the name field.
        UpdateButtonsState();
        return;
    }
    // The field's validator keeps typing to the export's rule, but its text
    // may also come from a configuration file.
    switch (Canvas::AddOutput(m_Setup, lineEditOutputLabel->text())) {
    // Only this case goes on to create views; both refusals show their warning and return, leaving
    // the typed name in the field to be corrected.
    case CanvasGeometry::LabelProblem::None:
        break;
    case CanvasGeometry::LabelProblem::Taken:
        labelOutputNameWarning->setText(tr(kLabelTakenWarning));
        labelOutputNameWarning->show();
        return;
    case CanvasGeometry::LabelProblem::Characters:
        labelOutputNameWarning->setText(tr(kLabelCharactersWarning).arg(CanvasGeometry::kMaxLabelLength));
        labelOutputNameWarning->show();
        return;
    }
    // The new output is the last in the set-up: with two outputs before, its index is 2.
    CreateOutputViews(m_Setup.outputs.size() - 1);
    ShowSelection();
    lineEditOutputLabel->setText(m_Setup.nextLabel);
    UpdateButtonsState();
}

void PAGE_CANVAS_OPTION::on_pushButtonRemoveOutput_clicked()
{
    // Copied before RemoveOutput() gets the set-up, so the views deleted below belong to the
    // output that was removed.
    const int index = m_Setup.selectedOutput;
    if (!IsValidOutputIndex(index))
        return;
    Canvas::RemoveOutput(m_Setup, index);
    DeleteOutputViews(index);
    for (int j = 0; j < m_OutputItems.size(); ++j) {
        // Later views have moved down one place. After removing index 1 of four, the views once
        // numbered 2 and 3 become 1 and 2; with their old IDs their edits would reach the wrong
        // output or none.
        m_OutputButtons.at(j)->SetID(j);
        m_OutputSettingsWidgets.at(j)->SetID(j);
        m_OutputItems.at(j)->SetID(static_cast<DWord>(j));
    }
    lineEditOutputLabel->setText(m_Setup.nextLabel);
    UpdateButtonsState();
    ShowSelection();
}

void PAGE_CANVAS_OPTION::on_pushButtonOutputsReset_clicked()
{
    m_Setup.outputs.clear();
    // The value for no selection, which IsValidOutputIndex() refuses.
    m_Setup.selectedOutput = -1;
    DeleteAllOutputViews();
    lineEditOutputLabel->setText(CanvasGeometry::DefaultOutputLabel({}));
    UpdateButtonsState();
}

// An invalid index leaves the present selection as it is.
void PAGE_CANVAS_OPTION::SelectOutput(int i_Index)
{
    if (!IsValidOutputIndex(i_Index))
        return;
    m_Setup.selectedOutput = i_Index;
    ShowSelection();
    NoteSetupChange();
}

void PAGE_CANVAS_OPTION::ShowSelection()
{
    for (CLASS_SOURCE_ITEM* item : qAsConst(m_OutputItems)) {
        // Every item is lowered and deselected first, so the one selected before does not stay on
        // top. With no valid selection it ends there.
        item->setZValue(0);
        item->SetSelectedState(false);
    }
    const int index = m_Setup.selectedOutput;
    if (!IsValidOutputIndex(index))
        return;
    m_OutputButtons.at(index)->setChecked(true);
    stackedWidgetOutputSettings->setCurrentWidget(m_OutputSettingsWidgets.at(index));
    m_OutputItems.at(index)->SetSelectedState(true);
    // Drawn over every other output.
    m_OutputItems.at(index)->setZValue(std::numeric_limits<double>::max());
}

// The checked state is ignored; a click selects the output either way.
void PAGE_CANVAS_OPTION::SLOT_ClickOutputsButton(Bool, DWord i_ID)
{
    if (IsValidOutputIndex(i_ID))
        SelectOutput(static_cast<int>(i_ID));
}

void PAGE_CANVAS_OPTION::SLOT_ChangeOutputItemSelectedState(DWord i_ID, Bool i_ItemSelectedState)
{
    // Reports of deselection are dropped, so clearing the items in ShowSelection() cannot change
    // the selected index.
    if (i_ItemSelectedState && IsValidOutputIndex(i_ID))
        SelectOutput(static_cast<int>(i_ID));
}

void PAGE_CANVAS_OPTION::SLOT_ChangeOutputPosValue(SDWord i_ID)
{
    ApplyTypedOutputRect(i_ID, false);
}

void PAGE_CANVAS_OPTION::SLOT_ChangeOutputSizeValue(SDWord i_ID)
{
    ApplyTypedOutputRect(i_ID, true);
}

// What the user typed into output i_ID's settings boxes, held inside the
// screen, becomes its rectangle.
void PAGE_CANVAS_OPTION::ApplyTypedOutputRect(SDWord i_ID, bool i_SizeChanged)
{
    if (!IsValidOutputIndex(i_ID))
        return;
    const CLASS_NV_OUTPUT_SETTINGS_WIDGET* widget = m_OutputSettingsWidgets.at(i_ID);
    // All four boxes are read, whichever was edited; i_SizeChanged tells the helper whether
    // position or size was typed.
    const QRect typed(widget->GetPosX(), widget->GetPosY(), widget->GetWidth(), widget->GetHeight());
    SetOutputRect(i_ID, Canvas::TypedOutputRect(typed, i_SizeChanged, m_Setup.screen));
}

void PAGE_CANVAS_OPTION::SLOT_ChangeItemSourceSceneBoundingRect(SDWord i_ID, QRectF i_NewBoundingRect)
{
    if (!IsValidOutputIndex(i_ID))
        return;
    const CLASS_SOURCE_ITEM* item = m_OutputItems.at(i_ID);
    // True only for a drag of the whole rectangle. An item that is both moving and resizing counts
    // as resized, and the clamping is told which of the two it is.
    const bool bodyMoved = item->IsMoving() && !item->IsResizing();
    SetOutputRect(i_ID, CanvasGeometry::ClampMouseRect(i_NewBoundingRect, bodyMoved, m_Setup.screen.width(),
                                                       m_Setup.screen.height()));
}

void PAGE_CANVAS_OPTION::SLOT_ChangeCurrentOutputPos(int i_ButtonPosInScreenID)
{
    const int index = m_Setup.selectedOutput;
    if (!IsValidOutputIndex(index))
        return;
    const QRect current = m_Setup.outputs.at(index).rect;
    const QPoint p = CanvasGeometry::QuickOutputPosition(i_ButtonPosInScreenID, current.width(), current.height(),
                                                         m_Setup.screen.width(), m_Setup.screen.height());
    // Only the position changes: an 800 x 600 output keeps that size whichever button was pressed.
    SetOutputRect(index, QRect(p, current.size()));
}

void PAGE_CANVAS_OPTION::SLOT_ChangeCurrentOutputSize(int i_ButtonSizeInScreenID)
{
    const int index = m_Setup.selectedOutput;
    if (!IsValidOutputIndex(index))
        return;
    // Here the helper returns a whole rectangle, so the position may change along with the size.
    SetOutputRect(index, CanvasGeometry::QuickOutputGeometry(i_ButtonSizeInScreenID, m_Setup.outputs.at(index).rect,
                                                             m_Setup.screen.width(), m_Setup.screen.height()));
}

// Derives every state afresh from the picture and the output count. At the maximum count with a
// picture loaded, adding is off while removing and saving stay on; with outputs but no picture,
// only the test patterns can be saved.
void PAGE_CANVAS_OPTION::UpdateButtonsState()
{
    const bool pictureLoaded = !m_Picture.isNull();
    const int count = m_Setup.outputs.size();
    const bool hasOutputs = pictureLoaded && count > 0;
    const bool canAdd = pictureLoaded && count < CanvasGeometry::kMaxOutputCount;
    pushButtonAddOutput->setEnabled(canAdd);
    lineEditOutputLabel->setEnabled(canAdd);
    pushButtonRemoveOutput->setEnabled(hasOutputs);
    pushButtonOutputsReset->setEnabled(hasOutputs);
    for (QAbstractButton* button : m_OutputPosButtonGroup.buttons() + m_OutputSizeButtonGroup.buttons())
        button->setEnabled(hasOutputs);
    pushButtonSave->setEnabled(hasOutputs);
    // Has to follow the save button's line above, whose new state it reads.
    EnableVideoExport();
    pushButtonSavePatterns->setEnabled(count > 0);
    // Announces the edit for callers such as add, remove and reset, which do not do so themselves.
    NoteSetupChange();
}
