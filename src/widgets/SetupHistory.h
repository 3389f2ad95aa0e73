#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <vector>

class QEvent;
class QWidget;

// The undo history of one page: the set-ups the page went through, each with
// the picture it held then, as values. A step is what one action of the user
// changed; typing into one box, turning a wheel over it or dragging one thing
// adds to the step it began until the user lets go (Enter, another control,
// the mouse button released), so typing 1280 is one step and not four.
class EditHistory : public QObject
{
    Q_OBJECT

public:
    // The most the pictures held for undo alone may take together (the
    // page's own picture is not counted): past it, the oldest steps are
    // forgotten. As much as the largest picture a page takes.
    static constexpr qint64 kDefaultPictureBudget = qint64(1) << 30;
    // The most steps kept; the oldest go first.
    static constexpr int kMaxSteps = 100;

    explicit EditHistory(QObject* i_Parent = nullptr);
    ~EditHistory() override;

    bool CanUndo() const { return m_Current > 0; }
    bool CanRedo() const { return m_Current + 1 < m_Names.size(); }
    // The name of the step Undo (Redo) would take back (again), such as
    // "Move Output 3"; empty when there is none.
    QString UndoName() const;
    QString RedoName() const;
    // How many steps back and forth there are.
    int UndoCount() const { return m_Current; }
    int RedoCount() const { return m_Names.size() - 1 - m_Current; }

    void SetPictureBudget(qint64 i_Bytes);

    // The step being taken takes no further changes.
    void EndStep();

    // Every state holding i_Before holds i_After instead: the same source
    // shown anew (another frame of a clip), which is no step.
    void ReplacePicture(const QImage& i_Before, const QImage& i_After);

    // While one lives, every change recorded is one step named i_Name, for
    // actions that change a set-up several times over (loading a file).
    class Step
    {
    public:
        Step(EditHistory& io_History, const QString& i_Name);
        ~Step();
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

    private:
        EditHistory& m_History;
    };

    // Whether the user is in the middle of one edit of i_Page: typing into
    // one of its boxes or holding a mouse button down.
    static bool IsEditing(const QWidget* i_Page);

signals:
    // What Undo and Redo would do has changed.
    void Changed();

protected:
    bool eventFilter(QObject* i_Watched, QEvent* i_Event) override;

    // The typed part: whether state i_Index equals i_Other, and the name of
    // the change from state i_Index to it (empty: no step of its own).
    virtual bool SameSetup(int i_Index, int i_Other) const = 0;
    virtual QString NameChange(int i_From, int i_To) const = 0;
    virtual void RemoveSetup(int i_Index) = 0;
    virtual void CopySetup(int i_From, int i_To) = 0;
    virtual int SetupCount() const = 0;

    // Takes the state at the end of the list (appended by the typed part)
    // as the page's new one: a new step, more of the open one, or no step.
    void TakeNewState(bool i_Continuing);
    void Restart();

    QVector<QImage> m_Pictures; // one per state
    int m_Current = 0;

private:
    bool SamePicture(int i_Index, int i_Other) const;
    void RemoveState(int i_Index);
    qint64 HeldPictureBytes() const;
    // Forgets the oldest steps past kMaxSteps or the picture budget.
    void KeepToBudget();

    QStringList m_Names; // m_Names[i]: the step that led to state i (none for 0)
    bool m_Open = false; // the current step takes more of the same change
    int m_StepDepth = 0;
    QString m_StepName;
    bool m_StepTaken = false;
    qint64 m_PictureBudget = kDefaultPictureBudget;
};

// The history of a page whose set-up is a value of type Setup, comparable
// with ==. i_Name names the change from one set-up to the next; an empty
// name makes the change part of the set-up it starts from (a selection).
template <class Setup>
class SetupHistory : public EditHistory
{
public:
    using Namer = std::function<QString(const Setup& i_Before, const Setup& i_After)>;

    SetupHistory(const Setup& i_Start, Namer i_Name, QObject* i_Parent = nullptr)
        : EditHistory(i_Parent)
        , m_Name(std::move(i_Name))
    {
        Start(i_Start, QImage());
    }

    // Forgets every step: i_Setup is where the history begins.
    void Start(const Setup& i_Setup, const QImage& i_Picture)
    {
        m_Setups = {i_Setup};
        m_Pictures = {i_Picture};
        Restart();
    }

    // The page's set-up and picture now. i_Continuing: the user is still in
    // the middle of the edit (see IsEditing), so more of the same change
    // joins this step.
    void Record(const Setup& i_Setup, const QImage& i_Picture, bool i_Continuing)
    {
        if (i_Setup == Current() && i_Picture.cacheKey() == Picture().cacheKey())
            return;
        m_Setups.push_back(i_Setup);
        m_Pictures.append(i_Picture);
        TakeNewState(i_Continuing);
    }

    // One step back (forth): the page then shows Current() and Picture().
    void Undo()
    {
        if (!CanUndo())
            return;
        EndStep();
        --m_Current;
        emit Changed();
    }
    void Redo()
    {
        if (!CanRedo())
            return;
        EndStep();
        ++m_Current;
        emit Changed();
    }

    // What the page shows after an undo or redo when its controls could not
    // show Current() exactly; no step.
    void Amend(const Setup& i_Setup, const QImage& i_Picture)
    {
        m_Setups[m_Current] = i_Setup;
        m_Pictures[m_Current] = i_Picture;
    }

    const Setup& Current() const { return m_Setups.at(m_Current); }
    const QImage& Picture() const { return m_Pictures.at(m_Current); }

protected:
    bool SameSetup(int i_Index, int i_Other) const override { return m_Setups.at(i_Index) == m_Setups.at(i_Other); }
    QString NameChange(int i_From, int i_To) const override { return m_Name(m_Setups.at(i_From), m_Setups.at(i_To)); }
    void RemoveSetup(int i_Index) override { m_Setups.erase(m_Setups.begin() + i_Index); }
    void CopySetup(int i_From, int i_To) override { m_Setups[i_To] = m_Setups.at(i_From); }
    int SetupCount() const override { return static_cast<int>(m_Setups.size()); }

private:
    Namer m_Name;
    std::vector<Setup> m_Setups;
};
