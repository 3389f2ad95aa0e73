/*
 * Keeps a page's undo history as a list of states, with m_Current the index of the one the page
 * shows. The typed part appends a set-up and its picture, then TakeNewState decides whether that
 * last state becomes a step, joins the current one or is dropped. Set-ups, m_Pictures and m_Names
 * run in parallel and must stay equally long, so single states leave through RemoveState. Undo and
 * redo only move m_Current.
 */
#include "widgets/SetupHistory.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSet>

EditHistory::EditHistory(QObject* i_Parent)
    : QObject(i_Parent)
{
    // An edit ends where the user lets go: a released button, Enter, the
    // keyboard moved to another control.
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        application->installEventFilter(this);
        connect(application, &QApplication::focusChanged, this, &EditHistory::EndStep);
    }
}

EditHistory::~EditHistory() = default;

QString EditHistory::UndoName() const
{
    return CanUndo() ? m_Names.at(m_Current) : QString();
}

QString EditHistory::RedoName() const
{
    return CanRedo() ? m_Names.at(m_Current + 1) : QString();
}

void EditHistory::SetPictureBudget(qint64 i_Bytes)
{
    m_PictureBudget = i_Bytes;
    KeepToBudget();
    emit Changed();
}

void EditHistory::EndStep()
{
    // Closes only a step left open by a continuing edit. Inside a Step object m_StepTaken decides
    // instead, so a mouse release during a load does not split it.
    m_Open = false;
}

void EditHistory::ReplacePicture(const QImage& i_Before, const QImage& i_After)
{
    // Null images share one cache key, so a null i_Before would match every state without a
    // picture.
    if (i_Before.isNull())
        return;
    for (QImage& picture : m_Pictures) {
        if (picture.cacheKey() == i_Before.cacheKey())
            picture = i_After;
    }
}

EditHistory::Step::Step(EditHistory& io_History, const QString& i_Name)
    : m_History(io_History)
{
    // Only the outermost Step sets the name; nested ones just count, so an action made of other
    // named actions stays one step.
    if (m_History.m_StepDepth++ > 0)
        return;
    m_History.EndStep();
    m_History.m_StepName = i_Name;
    m_History.m_StepTaken = false;
}

EditHistory::Step::~Step()
{
    if (--m_History.m_StepDepth > 0)
        return;
    m_History.m_StepName.clear();
    m_History.m_StepTaken = false;
    m_History.EndStep();
}

bool EditHistory::IsEditing(const QWidget* i_Page)
{
    if (QApplication::mouseButtons() != Qt::NoButton)
        return true;
    const QWidget* focus = QApplication::focusWidget();
    if (!focus || !i_Page->isAncestorOf(focus))
        return false;
    return qobject_cast<const QAbstractSpinBox*>(focus) || qobject_cast<const QLineEdit*>(focus);
}

bool EditHistory::eventFilter(QObject* i_Watched, QEvent* i_Event)
{
    switch (i_Event->type()) {
    case QEvent::MouseButtonRelease:
        EndStep();
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(i_Event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            EndStep();
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(i_Watched, i_Event);
}

void EditHistory::Restart()
{
    m_Names = QStringList(QString());
    m_Current = 0;
    m_Open = false;
    m_StepTaken = false;
    emit Changed();
}

bool EditHistory::SamePicture(int i_Index, int i_Other) const
{
    return m_Pictures.at(i_Index).cacheKey() == m_Pictures.at(i_Other).cacheKey();
}

// Leaves m_Current alone: a caller removing a state at or before it must move it. The state now
// first has no step leading to it, hence its cleared name.
void EditHistory::RemoveState(int i_Index)
{
    RemoveSetup(i_Index);
    m_Pictures.remove(i_Index);
    m_Names.removeAt(i_Index);
    if (!m_Names.isEmpty())
        m_Names.first().clear();
}

void EditHistory::TakeNewState(bool i_Continuing)
{
    m_Names.append(QString());
    int fresh = SetupCount() - 1;
    if (SameSetup(fresh, m_Current) && SamePicture(fresh, m_Current)) {
        RemoveState(fresh);
        return;
    }
    // With states 0 to 4 and m_Current at 2, the new state is 5; the loop below removes 4, then 3,
    // and fresh ends at 3, right after the current one.
    const QString name = m_StepDepth > 0 ? m_StepName : NameChange(m_Current, fresh);
    // A change after an undo leaves nothing to redo.
    while (fresh > m_Current + 1)
        RemoveState(--fresh);

    if (name.isEmpty()) {
        // Part of the state it starts from, such as which output is selected:
        // undoing goes back to it as it is now.
        CopySetup(fresh, m_Current);
        m_Pictures[m_Current] = m_Pictures.at(fresh);
        RemoveState(fresh);
        emit Changed();
        return;
    }

    // State 0 has no step to add to. Inside a Step, changes after its first join it; outside, the
    // step must still be open and the change must have the same name.
    const bool more = m_Current > 0 && (m_StepDepth > 0 ? m_StepTaken : m_Open && name == m_Names.at(m_Current));
    if (more) {
        CopySetup(fresh, m_Current);
        m_Pictures[m_Current] = m_Pictures.at(fresh);
        RemoveState(fresh);
        if (SameSetup(m_Current, m_Current - 1) && SamePicture(m_Current, m_Current - 1)) {
            // Put back as it was: the step has nothing left to undo.
            RemoveState(m_Current--);
            // The next change must begin a step of its own, not join the one before.
            m_Open = false;
            m_StepTaken = false;
            KeepToBudget();
            emit Changed();
            return;
        }
        // The step is named by its start and end, not by its latest small change. A Step keeps the
        // name it was given.
        if (m_StepDepth == 0) {
            const QString whole = NameChange(m_Current - 1, m_Current);
            if (!whole.isEmpty())
                m_Names[m_Current] = whole;
        }
    } else {
        m_Names[fresh] = name;
        m_Current = fresh;
    }
    m_Open = m_StepDepth == 0 && i_Continuing;
    m_StepTaken = m_StepDepth > 0;
    KeepToBudget();
    emit Changed();
}

// Images with one cache key share their pixels and count once: three states holding one 8 MB
// picture add 8 MB, or nothing while the page shows it.
qint64 EditHistory::HeldPictureBytes() const
{
    const qint64 shown = m_Pictures.at(m_Current).cacheKey();
    QSet<qint64> counted;
    qint64 bytes = 0;
    for (const QImage& picture : m_Pictures) {
        if (picture.isNull() || picture.cacheKey() == shown || counted.contains(picture.cacheKey()))
            continue;
        counted.insert(picture.cacheKey());
        bytes += picture.sizeInBytes();
    }
    return bytes;
}

void EditHistory::KeepToBudget()
{
    // Undo states go from the front, so m_Current moves down with them. Redo states go from the
    // far end, and only once no undo is left; the current state stays.
    while (m_Current > 0 && (m_Names.size() - 1 > kMaxSteps || HeldPictureBytes() > m_PictureBudget)) {
        RemoveState(0);
        --m_Current;
    }
    while (CanRedo() && HeldPictureBytes() > m_PictureBudget)
        RemoveState(m_Names.size() - 1);
}
