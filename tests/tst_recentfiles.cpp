// File > Open Recent: the configurations last loaded or saved, kept in the
// program's settings from one window (and one run) to the next.
#include "shell/MainWindow.h"
#include "support/TestSupport.h"
#include "widgets/RecentConfigurations.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QMenu* RecentMenu(MainWindow& i_Window)
{
    return i_Window.findChild<QMenu*>(QStringLiteral("menuOpenRecent"));
}

// The entries as the menu shows them as it opens: the files' paths, a
// missing one in brackets, "-" for the separator, then Clear.
QStringList Shown(MainWindow& i_Window)
{
    QMenu* menu = RecentMenu(i_Window);
    emit menu->aboutToShow();
    QStringList shown;
    for (QAction* entry : menu->actions()) {
        if (entry->isSeparator())
            shown << QStringLiteral("-");
        else if (entry->data().isValid())
            shown << (entry->isEnabled() ? entry->data().toString()
                                         : QStringLiteral("(%1)").arg(entry->data().toString()));
        else
            shown << (entry->isEnabled() ? entry->text() : QStringLiteral("(%1)").arg(entry->text()));
    }
    return shown;
}

QAction* Entry(MainWindow& i_Window, const QString& i_File)
{
    for (QAction* entry : RecentMenu(i_Window)->actions()) {
        if (entry->data().toString() == i_File)
            return entry;
    }
    return nullptr;
}

} // namespace

class TestRecentFiles : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Dir;

    QString path(const QString& i_Name) const { return m_Dir.filePath(i_Name); }

private Q_SLOTS:
    void initTestCase() { TestSupport::PrepareMainWindowTests(); }
    void init() { RecentConfigurations::Clear(); }

    void emptyAtFirst()
    {
        MainWindow window;
        QCOMPARE(Shown(window), (QStringList{"(No recent configurations)", "-", "(Clear)"}));
    }

    // Saved and loaded files alike, newest first, each once, ten at most;
    // the list is the next window's too.
    void lastTenNewestFirst()
    {
        QStringList saved;
        {
            MainWindow window;
            for (int i = 0; i < 12; ++i) {
                saved.prepend(path(QStringLiteral("show%1.dat").arg(i)));
                QVERIFY(window.SaveConfigurationFile(saved.first()));
            }
            // Loaded again: to the top, not twice.
            QVERIFY(window.LoadConfigurationFile(saved.at(5)));
            saved.move(5, 0);
            QCOMPARE(Shown(window), QStringList(saved.mid(0, 10)) << "-" << "Clear");
        }
        MainWindow next;
        QCOMPARE(Shown(next), QStringList(saved.mid(0, 10)) << "-" << "Clear");
    }

    // A file that has gone is greyed, and may come back.
    void missingFilesAreGreyed()
    {
        MainWindow window;
        const QString kept = path(QStringLiteral("kept.dat"));
        const QString gone = path(QStringLiteral("gone.dat"));
        QVERIFY(window.SaveConfigurationFile(kept));
        QVERIFY(window.SaveConfigurationFile(gone));
        QVERIFY(QFile::remove(gone));
        QCOMPARE(Shown(window), (QStringList{"(" + gone + ")", kept, "-", "Clear"}));
        QVERIFY(window.SaveConfigurationFile(gone));
        QCOMPARE(Shown(window), (QStringList{gone, kept, "-", "Clear"}));
    }

    // An entry opens its configuration as "Load configuration..." does.
    void entryLoadsItsFile()
    {
        const QString setup = path(QStringLiteral("wall.dat"));
        {
            MainWindow writer;
            writer.findChild<PAGE_COVERING_OPTION*>()->findChild<QSpinBox*>("spinBoxScreenW")->setValue(5);
            QVERIFY(writer.SaveConfigurationFile(setup));
        }
        MainWindow window;
        Shown(window);
        QAction* entry = Entry(window, setup);
        QVERIFY(entry);
        QVERIFY(entry->text().endsWith(QDir::toNativeSeparators(setup)));
        entry->trigger();
        QCOMPARE(window.ConfigurationFileName(), setup);
        QCOMPARE(window.findChild<PAGE_COVERING_OPTION*>()->GetSetup().columns, 5);
    }

    void clearEmptiesTheList()
    {
        {
            MainWindow window;
            QVERIFY(window.SaveConfigurationFile(path(QStringLiteral("a.dat"))));
            Shown(window);
            auto* clear = window.findChild<QAction*>(QStringLiteral("actionClearRecent"));
            QVERIFY(clear && clear->isEnabled());
            clear->trigger();
            QCOMPARE(Shown(window), (QStringList{"(No recent configurations)", "-", "(Clear)"}));
        }
        QCOMPARE(RecentConfigurations::List(), QStringList());
    }

    // A file name holding "&" is shown as it is, not as a keyboard mark.
    void namesShownAsTheyAre()
    {
        MainWindow window;
        const QString odd = path(QStringLiteral("a&b.dat"));
        QVERIFY(window.SaveConfigurationFile(odd));
        Shown(window);
        QAction* entry = Entry(window, odd);
        QVERIFY(entry);
        QCOMPARE(entry->text(), QStringLiteral("&1 ") + QDir::toNativeSeparators(odd).replace("&", "&&"));
    }
};

QTEST_MAIN(TestRecentFiles)
#include "tst_recentfiles.moc"
