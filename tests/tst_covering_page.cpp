// The covering page's own controls: picture, crop, size and position modes,
// the aspect-ratio lock, the background and the grid geometry.
#include "covering/CoveringFixture.h"
#include "support/DialogDriver.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>

using CoveringFixture::Page;

// Spin boxes by name with the value to give them, in order.
using ControlValues = QList<QPair<QByteArray, int>>;

namespace {

// Returns the entries in index order, so comparing the list with an expected one checks their
// number, order and exact text at once, including the two trailing blanks of the horizontal
// entries.
QStringList ComboItems(QComboBox* i_Combo)
{
    QStringList items;
    for (int i = 0; i < i_Combo->count(); ++i)
        items.append(i_Combo->itemText(i));
    return items;
}

// The pixmap the source view shows, or a null pixmap.
QPixmap SourcePreview(Page& i_Page)
{
    // A view without a scene counts as showing nothing, so callers get a null pixmap instead of a
    // crash.
    auto* view = i_Page.control<QGraphicsView>("graphicsViewSource");
    if (!view->scene())
        return QPixmap();
    // Qt lists a scene's items topmost first, so with several pixmap items the uppermost one is
    // returned. QGraphicsPixmapItem is not a QObject, so qobject_cast cannot be used here.
    for (QGraphicsItem* item : view->scene()->items()) {
        if (auto* pixmapItem = dynamic_cast<QGraphicsPixmapItem*>(item))
            return pixmapItem->pixmap();
    }
    return QPixmap();
}

} // namespace

// The test functions build their own Page, so controls and loaded pictures do not carry over from
// one test to the next, nor between the rows of a data-driven test. Controls are found by object
// name, which ties the tests to the names in the page's form.
class TestCoveringPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the other test functions, so the isolation is in place before
    // the first page is constructed.
    void initTestCase()
    {
        TestSupport::IsolateUserSettings();
    }

    void startState()
    {
        // This page is built without the fixture, so the size is the one the page gives itself and
        // not one imposed by a host window.
        QCOMPARE(PAGE_COVERING_OPTION(nullptr).size(), QSize(1183, 830));
        Page p;
        // Without a picture there is nothing to cut, so the crop limits are 0 as well as the boxes
        // being disabled. loadBadPicture expects the same limit again after a failed load.
        for (const char* name : {"spinBoxCropLeft", "spinBoxCropRight", "spinBoxCropTop", "spinBoxCropBottom"}) {
            QCOMPARE(p.control<QSpinBox>(name)->maximum(), 0);
            QVERIFY(!p.enabled(name));
        }
        QVERIFY(!p.enabled("labelCropLeft"));
        QVERIFY(p.control<QRadioButton>("fullscreenRadioButton")->isChecked());
        QVERIFY(p.control<QRadioButton>("centeredRadioButton")->isChecked());
        QVERIFY(p.control<QRadioButton>("radioButtonColor")->isChecked());
        // centeredRadioButton is checked and disabled at the same time: fullscreen leaves no
        // choice of position, but the choice is already there for the other size modes. QVERIFY2
        // prints the control's name, since the line number is the same on each pass of the loop.
        for (const char* name : {"spinBoxCustomSizeWidth", "spinBoxCustomSizeHeight", "pushButtonLocker",
                                 "centeredRadioButton", "customPosRadioButton", "spinBoxCustomPosWidth",
                                 "spinBoxCustomPosHeight", "pushButtonGenerate", "pushButtonSave"}) {
            QVERIFY2(!p.enabled(name), name);
        }
        QCOMPARE(p.control<QSpinBox>("spinBoxCustomSizeWidth")->maximum(), 50000);
        QVERIFY(p.enabled("labelColor") && p.enabled("toolButtonColor"));
        // The text is compared literally. This start form differs from the "QLabel { ... }" form
        // that backgroundColour expects after a colour has been picked.
        QCOMPARE(p.control<QLabel>("labelColor")->styleSheet(),
                 QStringLiteral("background-color: rgb(255, 255, 255);"));
        QCOMPARE(p.text("labelImageSize"), QStringLiteral("0 x 0"));
        QCOMPARE(p.text("labelQuality"), QStringLiteral("Picture quality: 100%"));
        QCOMPARE(p.text("labelScreenPixelSize"), QStringLiteral("1920 x 1080"));
        QCOMPARE(p.text("labelScreenCovPixelSize"), QStringLiteral("1920 x 1080"));
        QCOMPARE(p.value("spinBoxScreenW"), 1);
        QCOMPARE(p.control<QSpinBox>("spinBoxScreenH")->maximum(), 8);
        QCOMPARE(p.value("spinBoxOutputWidth"), 1920);
        // One column has no seam, yet the list still holds one entry; the boxes belonging to it
        // are disabled below.
        QCOMPARE(ComboItems(p.control<QComboBox>("comboBoxCoveringHorizontal")),
                 QStringList{QStringLiteral("Horizontal Covering 1  ")});
        QCOMPARE(ComboItems(p.control<QComboBox>("comboBoxCoveringVertical")),
                 QStringList{QStringLiteral("Vertical Covering 1")});
        for (const char* name : {"spinBoxCoveringHorizontal1", "spinBoxCoveringHorizontal_X",
                                 "spinBoxCoveringVertical1", "spinBoxCoveringVertical_X"}) {
            QVERIFY2(!p.enabled(name), name);
        }
        // The range reaches below zero because a negative covering is a gap between outputs, as
        // the readOuts rows show.
        QCOMPARE(p.control<QSpinBox>("spinBoxCoveringVertical3")->minimum(), -1000);
        QVERIFY(p.control<QPushButton>("pushButtonLoadImg")->hasFocus());
        QVERIFY(p.page.WorkingImage().isNull());
    }

    void loadPicture()
    {
        Page p(QSize(1000, 600));
        QCOMPARE(p.text("labelImageSize"), QStringLiteral("1000 x 600"));
        // While the opposite side is 0, a crop box goes up to the full length, 1000 and not 999.
        // One pixel is held back as soon as the opposite side has a value; see cropLimits and
        // cropToNothing.
        QCOMPARE(p.control<QSpinBox>("spinBoxCropLeft")->maximum(), 1000);
        QCOMPARE(p.control<QSpinBox>("spinBoxCropRight")->maximum(), 1000);
        QCOMPARE(p.control<QSpinBox>("spinBoxCropTop")->maximum(), 600);
        QCOMPARE(p.control<QSpinBox>("spinBoxCropBottom")->maximum(), 600);
        QVERIFY(p.enabled("pushButtonGenerate"));
        QVERIFY(!p.enabled("pushButtonSave"));
        QCOMPARE(p.page.WorkingImage().size(), QSize(1000, 600));

        // The source view fits the picture into its size less 25 pixels.
        auto* view = p.control<QGraphicsView>("graphicsViewSource");
        // The expected size is worked out from the view's actual size, so the test does not depend
        // on how the layout divides the window. In a room of 400 x 400, for example, 1000 x 600
        // would become 400 x 240.
        const QSize room(view->width() - 25, view->height() - 25);
        QCOMPARE(SourcePreview(p).size(), QSize(1000, 600).scaled(room, Qt::KeepAspectRatio));
    }

    void loadThroughTheDialog_data()
    {
        QTest::addColumn<bool>("waitForFocus");
        QTest::addRow("picked as soon as shown") << false;
        // As on a loaded machine: the dialog's window is active and its file
        // name box has the focus before the pick.
        QTest::addRow("picked once its window is active") << true;
    }
    void loadThroughTheDialog()
    {
        QFETCH(bool, waitForFocus);
        Page p;
        const QString path = CoveringFixture::SavePicture(p.dir, QStringLiteral("wide.png"),
                                                          TestSupport::MakePatternImage(40, 10));
        // Set up before the click, because the dialog has to be dealt with by the time click()
        // returns and the count is checked. The second function is the condition for picking: it
        // holds at once in the first row and waits for an active file dialog in the second.
        TestSupport::DialogDriver<QFileDialog> pick(
            [&](QFileDialog* dialog) { TestSupport::PickFile(dialog, path); },
            [&] { return !waitForFocus || qobject_cast<QFileDialog*>(QApplication::activeWindow()); });
        TestSupport::MessageBoxCatcher boxes;
        p.click("pushButtonLoadImg");
        QCOMPARE(pick.count(), 1);
        QCOMPARE(pick.leftOpen(), 0);
        QVERIFY(boxes.seen().isEmpty());
        QCOMPARE(p.text("labelImageSize"), QStringLiteral("40 x 10"));
    }

    void loadBadPicture_data()
    {
        QTest::addColumn<QByteArray>("content");
        QByteArray png;
        {
            // The inner block ends the buffer's life before the array it writes to is read for the
            // rows below.
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            TestSupport::MakePatternImage(64, 64).save(&buffer, "PNG");
        }
        QTest::addRow("zero-size file") << QByteArray();
        // The first half still starts with a valid PNG signature, so the content looks like a
        // picture at first and fails further on, unlike the plain text in the next row.
        QTest::addRow("truncated PNG") << png.left(png.size() / 2);
        QTest::addRow("not an image") << QByteArray("just some text, no picture\n");
    }
    void loadBadPicture()
    {
        QFETCH(QByteArray, content);
        // A good picture and a crop come first, so that the failed load has something to reset. On
        // a fresh page the checks for 0 x 0 and a crop of 0 would hold without any work being
        // done.
        Page p(QSize(300, 200));
        p.control<QCheckBox>("checkBoxCropSource")->setChecked(true);
        p.setValue("spinBoxCropLeft", 20);
        const QString path = p.dir.filePath(QStringLiteral("bad.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Closing writes the buffered content to disk before the page opens the same path.
        file.close();

        // Through the button, as the user does it: the box, then no picture.
        TestSupport::DialogDriver<QFileDialog> pick([&](QFileDialog* dialog) { TestSupport::PickFile(dialog, path); });
        TestSupport::MessageBoxCatcher boxes;
        p.click("pushButtonLoadImg");
        QCOMPARE(boxes.seen().size(), 1);
        QCOMPARE(boxes.seen().first().title, QStringLiteral("NV Slicora"));
        QCOMPARE(boxes.seen().first().icon, QMessageBox::Warning);
        QCOMPARE(boxes.texts().first(), QStringLiteral("Error while loading image file in Covering menu."));
        // The start of the text, with the path filled in, is compared; what follows it is left
        // open by this test.
        QVERIFY2(boxes.seen().first().informativeText.startsWith(QStringLiteral("The file %1 ").arg(path)),
                 qPrintable(boxes.seen().first().informativeText));

        // A file that exists but cannot be decoded empties the page: size, crop, limits, buttons
        // and source view go back to the state without a picture.
        QCOMPARE(p.text("labelImageSize"), QStringLiteral("0 x 0"));
        QCOMPARE(p.value("spinBoxCropLeft"), 0);
        QCOMPARE(p.control<QSpinBox>("spinBoxCropBottom")->maximum(), 0);
        QVERIFY(!p.enabled("pushButtonGenerate"));
        QVERIFY(!p.enabled("pushButtonSave"));
        QVERIFY(SourcePreview(p).isNull());
        p.page.RefreshResult(); // the old picture is still held; nothing to export
        QVERIFY(!p.enabled("pushButtonSave"));
    }

    void missingFileChangesNothing()
    {
        Page p(QSize(300, 200));
        // A missing file is refused before anything is changed, so the earlier picture and its
        // Generate button stay. This differs from loadBadPicture, where the file exists and the
        // earlier picture is taken off the page.
        QVERIFY(!p.page.loadImage(p.dir.filePath(QStringLiteral("gone.png"))));
        QCOMPARE(p.text("labelImageSize"), QStringLiteral("300 x 200"));
        QVERIFY(p.enabled("pushButtonGenerate"));
    }

    void cropLimits()
    {
        Page p(QSize(1000, 600));
        p.click("checkBoxCropSource");
        QVERIFY(p.enabled("spinBoxCropLeft") && p.enabled("labelCropBottom"));

        p.setValue("spinBoxCropLeft", 100);
        // The opposite limit is the length less this crop less 1, which keeps at least one pixel:
        // 1000 - 100 - 1 = 899. In the other direction, 1000 - 300 - 1 = 699.
        QCOMPARE(p.control<QSpinBox>("spinBoxCropRight")->maximum(), 899);
        p.setValue("spinBoxCropRight", 300);
        QCOMPARE(p.control<QSpinBox>("spinBoxCropLeft")->maximum(), 699);
        // 1000 - 100 - 300 leaves 600 columns. The pixel check below makes sure that the columns
        // are cut from the correct side: the first one left is column 100 of the source.
        QCOMPARE(p.page.WorkingImage().size(), QSize(600, 600));
        QCOMPARE(p.page.WorkingImage().pixel(0, 0), TestSupport::MakePatternImage(1000, 600).pixel(100, 0));

        // The horizontal crop is taken back first, so the full width of 1000 in the check below
        // shows that the vertical crop leaves the columns alone.
        p.setValue("spinBoxCropRight", 0);
        p.setValue("spinBoxCropLeft", 0);
        p.setValue("spinBoxCropTop", 50);
        p.setValue("spinBoxCropBottom", 500);
        // The same rule applied to the height: 600 - 50 - 1 = 549 and 600 - 500 - 1 = 99. The rows
        // left are 600 - 50 - 500 = 50.
        QCOMPARE(p.control<QSpinBox>("spinBoxCropBottom")->maximum(), 549);
        QCOMPARE(p.control<QSpinBox>("spinBoxCropTop")->maximum(), 99);
        QCOMPARE(p.page.WorkingImage().size(), QSize(1000, 50));

        // A maximum below the opposite value lowers it, which limits back.
        p.setValue("spinBoxCropTop", 99);
        p.control<QSpinBox>("spinBoxCropTop")->setMaximum(99);
        // With 99 at the top, the limit at the bottom is 600 - 99 - 1 = 500, exactly its present
        // value. The two boxes limit each other, so this checks that they settle without pushing
        // the value down.
        QCOMPARE(p.value("spinBoxCropBottom"), 500);

        // Switching the crop off sets the values to 0 instead of merely ignoring them, so the
        // working picture is whole again.
        p.click("checkBoxCropSource");
        for (const char* name : {"spinBoxCropLeft", "spinBoxCropRight", "spinBoxCropTop", "spinBoxCropBottom"}) {
            QCOMPARE(p.value(name), 0);
            QVERIFY(!p.enabled(name));
        }
        QVERIFY(!p.enabled("labelCropTop"));
        QCOMPARE(p.page.WorkingImage().size(), QSize(1000, 600));
    }

    void cropToNothing()
    {
        Page p(QSize(1000, 600));
        p.click("checkBoxCropSource");
        // Possible because the right crop is 0 and the left limit is therefore the full width. No
        // column remains, and the working picture is null although a picture is loaded.
        p.setValue("spinBoxCropLeft", 1000);
        QVERIFY(p.page.WorkingImage().isNull());
        // The rule used in cropLimits would give 1000 - 1000 - 1 = -1 here; the limit is held at
        // 0.
        QCOMPARE(p.control<QSpinBox>("spinBoxCropRight")->maximum(), 0);
        p.page.RefreshResult(); // does nothing without a working picture
        // The refresh did not happen, so the result still counts as out of date and the button
        // stays available.
        QVERIFY(p.enabled("pushButtonGenerate"));
    }

    void lockTyping_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QByteArray>("typeInto");
        QTest::addColumn<QString>("typed");
        // The followed value is rounded to the nearest pixel: 1000 * 1080 / 1920 = 562.5 gives
        // 563, and 100 * 1920 / 1080 = 177.8 gives 178. Without a picture there is no ratio to
        // apply, and the other box stays at 0.
        QTest::addColumn<int>("otherValue");
        QTest::addRow("width 1000") << QSize(1920, 1080) << QByteArray("spinBoxCustomSizeWidth")
                                    << QStringLiteral("1000") << 563;
        QTest::addRow("height 100") << QSize(1920, 1080) << QByteArray("spinBoxCustomSizeHeight")
                                    << QStringLiteral("100") << 178;
        QTest::addRow("no picture") << QSize() << QByteArray("spinBoxCustomSizeWidth")
                                    << QStringLiteral("1000") << 0;
    }
    void lockTyping()
    {
        QFETCH(QSize, picture);
        QFETCH(QByteArray, typeInto);
        QFETCH(QString, typed);
        QFETCH(int, otherValue);
        Page p(picture);
        // A widget gets the keyboard focus only in an active window, so without this wait the
        // hasFocus() check below could fail for reasons unrelated to the page.
        QApplication::setActiveWindow(&p.host);
        QVERIFY(QTest::qWaitForWindowActive(&p.host));
        p.click("customSizeRadioButton");
        // A height other than 0 is needed before locking; otherwise the reset to 0 checked below
        // could not be told from the start value.
        p.setValue("spinBoxCustomSizeHeight", 77);
        p.click("pushButtonLocker");
        QVERIFY(p.control<QPushButton>("pushButtonLocker")->isChecked());
        // Locking with width 0 sets the height to 0.
        QCOMPARE(p.value("spinBoxCustomSizeHeight"), 0);

        auto* box = p.control<QSpinBox>(typeInto.constData());
        box->setFocus();
        QVERIFY(box->hasFocus());
        box->selectAll();
        // The digits replace the selected text one at a time, and no Enter follows. The other box
        // has to be right while this one is still being edited.
        QTest::keyClicks(box, typed);
        QCOMPARE(box->value(), typed.toInt());
        const char* other = typeInto == "spinBoxCustomSizeWidth" ? "spinBoxCustomSizeHeight"
                                                                 : "spinBoxCustomSizeWidth";
        QCOMPARE(p.value(other), otherValue);

        // Unlocked, the other box no longer follows.
        p.click("pushButtonLocker");
        box->setFocus();
        box->selectAll();
        // If the boxes were still coupled, 5 would give a height of 3 or a width of 9 with the
        // 1920 x 1080 picture, so an unchanged value shows that the lock is off.
        QTest::keyClicks(box, QStringLiteral("5"));
        QCOMPARE(p.value(other), otherValue);
    }

    void lockIcon()
    {
        Page p;
        auto* locker = p.control<QPushButton>("pushButtonLocker");
        QVERIFY(locker->isCheckable() && locker->isFlat());
        // Comparing images also takes their pixel format into account, and a trip through a pixmap
        // may change it. Both sides are therefore brought to one format first.
        const auto premultiplied = [](const QImage& image) {
            return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        };
        const QImage open = premultiplied(QImage(QStringLiteral(":/locker/locker-open.png")));
        const QImage closed = premultiplied(QImage(QStringLiteral(":/locker/locker-close.png")));
        // Guards the two comparisons below: with equal pictures, or with both resources absent and
        // so two null images, they could not tell the states apart.
        QVERIFY(open != closed);
        const QIcon icon = locker->icon();
        // The icon carries both states itself: Off is the unlocked picture and On the locked one,
        // so the button changes its look with its checked state. Both are requested at the open
        // picture's size.
        QCOMPARE(premultiplied(icon.pixmap(open.size(), QIcon::Normal, QIcon::Off).toImage()), open);
        QCOMPARE(premultiplied(icon.pixmap(open.size(), QIcon::Normal, QIcon::On).toImage()), closed);
    }

    // Enabled state of the lock, the size boxes, the position radio buttons
    // and the position boxes after a sequence of clicks.
    void modeEnableStates_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QList<bool>>("enabled"); // lock, size boxes, position radios, position boxes
        QTest::addRow("1:1") << QStringList{"originalSizeRadioButton"} << QList<bool>{false, false, true, false};
        QTest::addRow("1:1 at a custom position")
            << QStringList{"originalSizeRadioButton", "customPosRadioButton"} << QList<bool>{false, false, true, true};
        QTest::addRow("custom size") << QStringList{"customSizeRadioButton"} << QList<bool>{true, true, true, false};
        QTest::addRow("custom size and position, then centred")
            << QStringList{"customSizeRadioButton", "customPosRadioButton", "centeredRadioButton"}
            << QList<bool>{true, true, true, false};
        QTest::addRow("back to fullscreen")
            << QStringList{"customSizeRadioButton", "customPosRadioButton", "fullscreenRadioButton"}
            << QList<bool>{false, false, false, false};
        // The position choice outlives fullscreen. Its radio buttons are disabled there but keep
        // their setting, so returning to 1:1 enables the position boxes at once without another
        // click.
        QTest::addRow("fullscreen, then 1:1 keeps the custom position")
            << QStringList{"customSizeRadioButton", "customPosRadioButton", "fullscreenRadioButton",
                           "originalSizeRadioButton"}
            << QList<bool>{false, false, true, true};
    }
    void modeEnableStates()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QList<bool>, enabled);
        Page p(QSize(100, 50));
        // Brings the result up to date first, which enables Save. Without this step the closing
        // checks on Generate and Save would hold even if the clicks marked nothing.
        p.page.RefreshResult();
        QVERIFY(p.enabled("pushButtonSave"));
        for (const QString& name : clicks)
            p.click(name.toLatin1().constData());
        // Indexes follow the order given at the "enabled" column; the two size boxes share one
        // entry, as do the two radio buttons and the two position boxes.
        QCOMPARE(p.enabled("pushButtonLocker"), enabled[0]);
        QCOMPARE(p.enabled("spinBoxCustomSizeWidth"), enabled[1]);
        QCOMPARE(p.enabled("spinBoxCustomSizeHeight"), enabled[1]);
        QCOMPARE(p.enabled("centeredRadioButton"), enabled[2]);
        QCOMPARE(p.enabled("customPosRadioButton"), enabled[2]);
        QCOMPARE(p.enabled("spinBoxCustomPosWidth"), enabled[3]);
        QCOMPARE(p.enabled("spinBoxCustomPosHeight"), enabled[3]);
        // Every change marks the result out of date.
        QVERIFY(p.enabled("pushButtonGenerate"));
        QVERIFY(!p.enabled("pushButtonSave"));
    }

    void backgroundColour()
    {
        Page p(QSize(100, 50));
        p.page.RefreshResult();
        auto* swatch = p.control<QLabel>("labelColor");
        {
            // The values are copied out and checked after the click, because a failing QVERIFY
            // inside the handler would leave just the handler. offeredAlpha starts as true, so the
            // check also fails if the handler does not run.
            QColor offered;
            bool offeredAlpha = true;
            TestSupport::DialogDriver<QColorDialog> pick([&](QColorDialog* dialog) {
                offered = dialog->currentColor();
                offeredAlpha = dialog->testOption(QColorDialog::ShowAlphaChannel);
                dialog->setCurrentColor(QColor(255, 128, 0));
                dialog->accept();
            });
            p.click("toolButtonColor");
            QCOMPARE(pick.count(), 1);
            QCOMPARE(offered, QColor(Qt::white));
            QVERIFY(!offeredAlpha);
        }
        QCOMPARE(swatch->styleSheet(), QStringLiteral("QLabel { background-color : rgb(255, 128, 0); }"));
        QCOMPARE(p.page.BackgroundColor(), QColor(255, 128, 0));
        QVERIFY(p.enabled("pushButtonGenerate"));

        // Cancelled: the colour stays, the result is still marked out of date.
        p.page.RefreshResult();
        {
            // The first driver went out of scope with its block, so it cannot answer this second
            // dialog in place of the one that cancels.
            TestSupport::DialogDriver<QColorDialog> cancel([](QColorDialog* dialog) { dialog->reject(); });
            p.click("toolButtonColor");
            QCOMPARE(cancel.count(), 1);
        }
        QCOMPARE(p.page.BackgroundColor(), QColor(255, 128, 0));
        QVERIFY(p.enabled("pushButtonGenerate"));
        QVERIFY(!p.enabled("pushButtonSave"));

        p.click("radioButtonTransparency");
        QVERIFY(p.page.IsTransparent());
        // Transparency disables the colour controls but does not discard the colour; after
        // switching back, the picked 255, 128, 0 is expected again.
        QVERIFY(!swatch->isEnabled() && !p.enabled("toolButtonColor"));
        p.click("radioButtonColor");
        QVERIFY(!p.page.IsTransparent());
        QVERIFY(swatch->isEnabled() && p.enabled("toolButtonColor"));
        QCOMPARE(p.page.BackgroundColor(), QColor(255, 128, 0));

        // An invalid colour is ignored.
        p.page.setBackgroundColor(QColor());
        QCOMPARE(p.page.BackgroundColor(), QColor(255, 128, 0));
    }

    void screenSizeLimits()
    {
        Page p;
        auto* combo = p.control<QComboBox>("comboBoxCoveringHorizontal");
        p.setValue("spinBoxScreenW", 3);
        // There is one seam fewer than there are columns, so 3 columns give 2 entries.
        QCOMPARE(ComboItems(combo), (QStringList{QStringLiteral("Horizontal Covering 1  "),
                                                 QStringLiteral("Horizontal Covering 2  ")}));
        QVERIFY(p.enabled("spinBoxCoveringHorizontal1") && p.enabled("spinBoxCoveringHorizontal2"));
        QVERIFY(p.enabled("spinBoxCoveringHorizontal_X"));
        QCOMPARE(p.control<QSpinBox>("spinBoxScreenH")->maximum(), 8);

        p.setValue("spinBoxScreenW", 8);
        // The two dimensions limit each other: up to 8 rows are allowed with 3 columns, but 4 with
        // 8 columns.
        QCOMPARE(p.control<QSpinBox>("spinBoxScreenH")->maximum(), 4);
        // The columns have to come down before the rows go up, since 8 columns would hold the rows
        // at 4. With 6 rows in place, the request for 8 columns then ends at 6.
        p.setValue("spinBoxScreenW", 2);
        p.setValue("spinBoxScreenH", 6);
        p.setValue("spinBoxScreenW", 8);
        QCOMPARE(p.value("spinBoxScreenW"), 6);

        p.setValue("spinBoxScreenW", 1);
        QCOMPARE(ComboItems(combo), QStringList{QStringLiteral("Horizontal Covering 1  ")});
        QVERIFY(!p.enabled("spinBoxCoveringHorizontal1") && !p.enabled("spinBoxCoveringHorizontal_X"));
    }

    void seamSelectionIsKept()
    {
        Page p;
        auto* combo = p.control<QComboBox>("comboBoxCoveringHorizontal");
        auto* stack = p.control<QStackedWidget>("stackedWidgetCoveringHorizontal");
        p.setValue("spinBoxScreenW", 3);
        combo->setCurrentIndex(1);
        QCOMPARE(stack->currentIndex(), 1);
        // Four columns have seams 0 to 2, so the chosen index 1 still exists and has to survive
        // the change of the list. Two columns have seam 0 alone, and the choice falls back to it.
        p.setValue("spinBoxScreenW", 4);
        QCOMPARE(combo->currentIndex(), 1);
        QCOMPARE(stack->currentIndex(), 1);
        p.setValue("spinBoxScreenW", 2);
        QCOMPARE(combo->currentIndex(), 0);
        QCOMPARE(stack->currentIndex(), 0);

        // "All" shows the shared box and locks the seam choice.
        p.click("pushButtonCoveringHorizontal");
        QVERIFY(!combo->isEnabled());
        // Eight columns have at most seven seams, at indexes 0 to 6; index 7 is the page of the
        // shared box.
        QCOMPARE(stack->currentIndex(), 7);
        // Changing the number of columns changes the seam list as well, which must not pull the
        // stack away from the shared box while "All" is on.
        p.setValue("spinBoxScreenW", 5);
        QCOMPARE(stack->currentIndex(), 7);
        p.click("pushButtonCoveringHorizontal");
        QVERIFY(combo->isEnabled());
        QCOMPARE(stack->currentIndex(), combo->currentIndex());
    }

    // The two read-outs after a set-up given as control values.
    void readOuts_data()
    {
        QTest::addColumn<ControlValues>("values");
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("pixelSize");
        QTest::addColumn<QString>("covered");
        using V = ControlValues;
        // Four outputs of 1920 make 7680. The three seams take 120 + 100 + 80 = 300 and leave
        // 7380. The shared value of 50 counts once "All" is clicked: 3 * 50 = 150 leaves 7530.
        const V fourAcross{{"spinBoxScreenW", 4}, {"spinBoxCoveringHorizontal1", 120},
                           {"spinBoxCoveringHorizontal2", 100}, {"spinBoxCoveringHorizontal3", 80},
                           {"spinBoxCoveringHorizontal_X", 50}};
        QTest::addRow("4 across, per seam") << fourAcross << QStringList() << "7680 x 1080" << "7380 x 1080";
        QTest::addRow("4 across, all at 50") << fourAcross << QStringList{"pushButtonCoveringHorizontal"}
                                             << "7680 x 1080" << "7530 x 1080";
        // The per-seam values are not overwritten by the shared one, so the second click brings
        // back 7380.
        QTest::addRow("all checked and unchecked again")
            << fourAcross << QStringList{"pushButtonCoveringHorizontal", "pushButtonCoveringHorizontal"}
            << "7680 x 1080" << "7380 x 1080";
        // The extra values are applied after those of fourAcross, so the coverings are already
        // entered when the seams disappear. One column of two rows then measures 1920 x 2160
        // without any deduction.
        QTest::addRow("back to one column drops the covering")
            << (V(fourAcross) << qMakePair(QByteArray("spinBoxScreenH"), 2)
                              << qMakePair(QByteArray("spinBoxScreenW"), 1))
            << QStringList() << "1920 x 2160" << "1920 x 2160";
        QTest::addRow("1 x 1 shows the screen's own size")
            << V{{"spinBoxOutputWidth", 1000}, {"spinBoxOutputHeight", 500}} << QStringList()
            << "1000 x 500" << "1000 x 500";
        QTest::addRow("2 x 1 back to 1 x 1")
            << V{{"spinBoxScreenW", 2}, {"spinBoxCoveringHorizontal1", 50}, {"spinBoxScreenW", 1}}
            << QStringList() << "1920 x 1080" << "1920 x 1080";
        // Negative coverings add length: 3 * 1080 = 3240, and two gaps of 1000 make 5240. The
        // first read-out counts the outputs' own pixels and ignores the gaps.
        QTest::addRow("gaps enlarge the screen")
            << V{{"spinBoxScreenH", 3}, {"spinBoxCoveringVertical1", -1000}, {"spinBoxCoveringVertical2", -1000}}
            << QStringList() << "1920 x 3240" << "1920 x 5240";
        // Less than an output: 99 of 100 pixels.
        QTest::addRow("covering past the outputs")
            << V{{"spinBoxOutputWidth", 100}, {"spinBoxOutputHeight", 100}, {"spinBoxScreenW", 2},
                 {"spinBoxCoveringHorizontal1", 1000}}
            << QStringList() << "200 x 100" << "101 x 100";
        // The covering is entered first and the width afterwards, so it is the width change that
        // lowers 500 to 299. That leaves 600 - 299 = 301.
        QTest::addRow("narrower outputs lower the covering")
            << V{{"spinBoxScreenW", 2}, {"spinBoxCoveringHorizontal1", 500}, {"spinBoxOutputWidth", 300}}
            << QStringList() << "600 x 1080" << "301 x 1080";
        // The shared box is limited as well: seven seams of 99 take 693 of the 800 pixels and
        // leave 107.
        QTest::addRow("8 x 1 outputs of 100 with coverings of 1000")
            << V{{"spinBoxOutputWidth", 100}, {"spinBoxOutputHeight", 100}, {"spinBoxScreenW", 8},
                 {"spinBoxCoveringHorizontal_X", 1000}}
            << QStringList{"pushButtonCoveringHorizontal"} << "800 x 100" << "107 x 100";
        // The vertical direction follows the same rule: 4 * 1080 = 4320 less 3 * 40 = 120 leaves
        // 4200.
        QTest::addRow("vertical all") << V{{"spinBoxScreenH", 4}, {"spinBoxCoveringVertical_X", 40}}
                                      << QStringList{"pushButtonCoveringVertical"} << "1920 x 4320"
                                      << "1920 x 4200";
    }
    void readOuts()
    {
        QFETCH(ControlValues, values);
        QFETCH(QStringList, clicks);
        QFETCH(QString, pixelSize);
        QFETCH(QString, covered);
        Page p;
        // The values go in as listed, and the order matters, because a limit depends on what was
        // entered before. The clicks come after them, so "All" is pressed with the coverings
        // already in place.
        for (const auto& value : values)
            p.setValue(value.first.constData(), value.second);
        for (const QString& name : clicks)
            p.click(name.toLatin1().constData());
        QCOMPARE(p.text("labelScreenPixelSize"), pixelSize);
        QCOMPARE(p.text("labelScreenCovPixelSize"), covered);
    }

    // Every covering box goes up to less than the outputs' length, in its
    // direction; a width is taken once it is entered, so the first digits of
    // a new one lower no covering.
    void coveringsLessThanAnOutput()
    {
        Page p;
        p.setValue("spinBoxScreenW", 4);
        p.setValue("spinBoxScreenH", 2);
        p.setValue("spinBoxOutputWidth", 100);
        p.setValue("spinBoxOutputHeight", 60);
        // The seventh box is included although four columns have three seams: its limit has to be
        // right before the grid grows to use it.
        for (const char* box :
             {"spinBoxCoveringHorizontal1", "spinBoxCoveringHorizontal7", "spinBoxCoveringHorizontal_X"}) {
            QCOMPARE(p.control<QSpinBox>(box)->maximum(), 99);
            QCOMPARE(p.control<QSpinBox>(box)->minimum(), -1000);
        }
        for (const char* box : {"spinBoxCoveringVertical1", "spinBoxCoveringVertical_X"})
            QCOMPARE(p.control<QSpinBox>(box)->maximum(), 59);
        p.setValue("spinBoxOutputWidth", 1920);
        // An output of 1920 would allow 1919, but the box's own ceiling of 1000 is lower and
        // applies.
        QCOMPARE(p.control<QSpinBox>("spinBoxCoveringHorizontal1")->maximum(), 1000);
        p.setValue("spinBoxCoveringHorizontal1", 240);

        auto* width = p.control<QSpinBox>("spinBoxOutputWidth");
        width->setFocus();
        width->selectAll();
        // On the way to 1280 the box holds 1, 12 and 128. Applying 128 at once would limit the
        // covering to 127 and lose the 240; Enter is what makes the width count.
        QTest::keyClicks(width, QStringLiteral("1280"));
        QCOMPARE(p.value("spinBoxCoveringHorizontal1"), 240);
        QTest::keyClick(width, Qt::Key_Enter);
        QCOMPARE(width->value(), 1280);
        QCOMPARE(p.value("spinBoxCoveringHorizontal1"), 240);
        // 4 * 1280 = 5120 less 240 leaves 4880, and two rows of 60 make 120.
        QCOMPARE(p.text("labelScreenCovPixelSize"), QStringLiteral("4880 x 120"));
    }

    void prefixField()
    {
        Page p;
        auto* prefix = p.control<QLineEdit>("lineEditBaseName");
        QVERIFY(prefix->isClearButtonEnabled());
        // The path characters are refused one by one while the letters around them are accepted,
        // so typing goes on and leaves "abcd".
        QTest::keyClicks(prefix, QStringLiteral("a/b:c\\d"));
        QCOMPARE(prefix->text(), QStringLiteral("abcd"));
        prefix->clear();
        QTest::keyClicks(prefix, QStringLiteral("Stage 1_v2.0-final"));
        QCOMPARE(prefix->text(), QStringLiteral("Stage 1_v2.0-final"));
        prefix->clear();
        // 33 characters are typed and the last is dropped, which puts the limit at exactly 32.
        QTest::keyClicks(prefix, QString(33, QLatin1Char('x')));
        QCOMPARE(prefix->text(), QString(32, QLatin1Char('x')));
    }

    void qualitySlider()
    {
        Page p;
        auto* slider = p.control<QSlider>("horizontalSliderQuality");
        QCOMPARE(slider->minimum(), 50);
        QCOMPARE(slider->maximum(), 100);
        slider->setValue(85);
        QCOMPARE(p.text("labelQuality"), QStringLiteral("Picture quality: 85%"));
        // A value below the range is raised to the minimum of 50 by the slider, and the label has
        // to show the value in force, not the one requested.
        slider->setValue(20);
        QCOMPARE(p.text("labelQuality"), QStringLiteral("Picture quality: 50%"));
    }
};

// Supplies main() with the application object the widgets need. The class with Q_OBJECT is defined
// in a .cpp file, so its generated moc code has to be included below it.
QTEST_MAIN(TestCoveringPage)
#include "tst_covering_page.moc"
