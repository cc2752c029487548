/*
 * Drives the configuration manager's two windows inside the test process, with no user and no real
 * engine or designer. Each test gets a fresh main form pointed at its own temporary folder; most
 * write the list file there first, show the form, call its handlers and compare rows, message
 * boxes and file bytes. The entry dialog blocks its caller in a modal loop, so what is done to it
 * is queued on a timer before the handler that opens it is called. Message boxes go to a hook that
 * records them and returns the answer the test has set. Program starts are checked with shell
 * scripts that write down their arguments.
 */
#include "confmanager/CEdit.h"
#include "confmanager/Main.h"

#include "controls/ExStdCtrls.h"
#include "platform/classes/StringList.h"
#include "platform/rtl/Cp1251.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/DialogsCommon.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <sys/resource.h>
#include <csignal>

namespace {

// The application object and the registered form classes are needed by every form built below, so
// both are set up once, ahead of the first test.
class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        EnsureQtApplication();
        RegisterConfManagerClasses();
    }
};
// The variable exists for its initializer, which registers the environment before the tests run.
// The framework takes ownership and deletes the object itself.
[[maybe_unused]] ::testing::Environment *const GEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

// A file that cannot be opened reads as empty, the same as a file of no bytes. Tests that care
// about the difference ask QFile::exists as well.
QByteArray ReadBytes(const QString &Path) {
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// Replaces the whole content. The return type has to stay void, since ASSERT_TRUE returns from the
// function; a failure here ends this helper, while the calling test runs on.
void WriteBytes(const QString &Path, const QByteArray &Bytes) {
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Bytes);
}

// The entry dialog, once it is up inside ShowModal: the action fills and closes it.
void PollForDialog(const std::function<void(TForm2 *)> &Action) {
    // A form that is merely constructed does not count: it has to be visible and modal, so the
    // action runs inside the dialog's own loop and can close it.
    for (Integer i = 0; i < Screen->FormCount(); ++i)
        if (auto *d = dynamic_cast<TForm2 *>(Screen->Forms(i)); d && d->Visible() && d->Modal()) {
            Action(d);
            return;
        }
    // Not up yet: look again in 5 ms. The action is copied into the timer's lambda, so it outlives
    // this call.
    QTimer::singleShot(5, [Action] { PollForDialog(Action); });
}
// Call this before the handler that opens the dialog, because that handler returns only after the
// dialog has closed. The zero timer fires once an event loop runs, normally the modal one.
void WhenDialogShows(std::function<void(TForm2 *)> Action) {
    QTimer::singleShot(0, [Action] { PollForDialog(Action); });
}
// Runs Then once Ready holds, looking again at every turn of the event loop.
void WhenReady(std::function<bool()> Ready, std::function<void()> Then) {
    if (Ready())
        return Then();
    // Waiting through a timer, not a loop, lets the modal loop go on working, and that loop is
    // what makes the awaited condition come true.
    QTimer::singleShot(5, [Ready, Then] { WhenReady(Ready, Then); });
}

// Order matters in a test: the form is built and given its folder here, the test then writes
// ConfList.ini if it wants one, and Show comes last, when the rows appear.
class ConfManager : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        // The text and the flags are pushed together, so Boxes[i] and BoxFlags[i] describe the
        // same box. BoxAnswer is read at each call, so a test can change it between two questions.
        // The hook holds this fixture's address, which is why TearDown puts the old hook back.
        OldBox = SetDialogAnswerHook([this](TDialogRequest &R) {
            Boxes.push_back(R.Caption + QStringLiteral(": ") + R.Text);
            BoxFlags.push_back(R.Flags);
            return BoxAnswer;
        });
        // Built without an owner, so nothing else frees it; TearDown does.
        Form = Construct<TForm1>(static_cast<TComponent *>(nullptr));
        Form->SetExeDir(Dir.path());
    }
    void TearDown() override {
        SetDialogAnswerHook(OldBox);
        if (Form)
            Form->Free();
    }
    QString ListPath() const { return Dir.filePath(QStringLiteral("ConfList.ini")); }
    // The content is of no interest, but the file must exist: the dialog refuses a path that is
    // not there.
    QString MakeFile(const QString &Name) {
        const QString p = Dir.filePath(Name);
        WriteBytes(p, "x");
        return p;
    }
    void Show() { Form->Show(); }
    QStringList Rows() const {
        QStringList r;
        for (Integer i = 0; i < Form->ListBox1->Items()->Count(); ++i)
            r << Form->ListBox1->Items()->Strings(i);
        return r;
    }
    // Adds or edits through the dialog as a user does: type, then "Сохранить".
    void Enter(const QString &Name, const QString &Path, bool Edit = false) {
        // Queued first, as the click below blocks until the dialog is closed. If the dialog
        // refused the values it would stay open, so this helper is for entries that are accepted.
        WhenDialogShows([Name, Path](TForm2 *d) {
            d->Edit1->SetText(Name);
            d->ButtonEdit1->SetText(Path);
            d->BitBtn1->Click();
        });
        if (Edit)
            Form->BitBtn2Click(Form);
        else
            Form->BitBtn1Click(Form);
    }
    void Key(Word K) {
        Word k = K;
        // Calls the handler directly with no modifiers, so neither the keyboard focus nor a Qt key
        // event plays a part.
        Form->ListBox1KeyDown(Form->ListBox1, k, TShiftState{});
    }

    // Removed with its files when the fixture is destroyed, which is after TearDown has freed the
    // form.
    QTemporaryDir Dir;
    TForm1 *Form = nullptr;
    TDialogAnswerHook OldBox;
    QStringList Boxes;
    std::vector<Cardinal> BoxFlags;
    // Yes unless a test says otherwise, so a deletion goes through by default.
    Integer BoxAnswer = IDYES;
};

TEST_F(ConfManager, WindowsAreBuiltFromTheirFormTexts) {
    Show();
    EXPECT_EQ(Form->Caption(), QStringLiteral("Менеджер"));
    EXPECT_EQ(Form->BorderStyle(), bsDialog);
    EXPECT_EQ(Form->ClientWidth(), 445);
    EXPECT_EQ(Form->ClientHeight(), 173);
    EXPECT_EQ(Form->Position(), poDesktopCenter);
    EXPECT_EQ(Form->Font()->Name(), QStringLiteral("Tahoma"));
    EXPECT_EQ(Form->Font()->Height(), -11);
    ASSERT_NE(Form->XPManifest1, nullptr);
    EXPECT_EQ(Form->ListBox1->Font()->Name(), QStringLiteral("Arial"));
    EXPECT_EQ(Form->ListBox1->Font()->Height(), -13);
    EXPECT_EQ(Form->ListBox1->ItemHeight(), 16);
    EXPECT_EQ(Form->ListBox1->BoundsRect(), TRect(4, 4, 293, 169));
    EXPECT_EQ(Form->Panel1->BevelOuter(), bvLowered);
    const std::vector<std::pair<TBitBtn *, QString>> buttons{{Form->BitBtn1, QStringLiteral("Добавить")},
                                                             {Form->BitBtn2, QStringLiteral("Редактировать")},
                                                             {Form->BitBtn4, QStringLiteral("Удалить")},
                                                             {Form->BitBtn5, QStringLiteral("Конфигуратор")},
                                                             {Form->BitBtn3, QStringLiteral("Запустить")}};
    for (size_t i = 0; i < buttons.size(); ++i) {
        SCOPED_TRACE(buttons[i].second.toStdString());
        EXPECT_EQ(buttons[i].first->Parent(), Form->Panel1);
        EXPECT_EQ(buttons[i].first->Caption(), buttons[i].second);
        // Buttons are 25 high and 31 apart, in the order of the vector. For the third one, i = 2,
        // the top is 8 + 62 = 70 and the bottom 33 + 62 = 95.
        EXPECT_EQ(buttons[i].first->BoundsRect(), TRect(4, 8 + 31 * Integer(i), 137, 33 + 31 * Integer(i)));
    }

    // The dialog is built but not shown: its properties come from the form text alone. The main
    // form owns it, and it is freed at the end of the test without waiting for that owner.
    auto *d = Construct<TForm2>(static_cast<TComponent *>(Form));
    EXPECT_EQ(d->Caption(), QStringLiteral("Конфигурация"));
    EXPECT_EQ(d->ClientWidth(), 382);
    EXPECT_EQ(d->ClientHeight(), 136);
    EXPECT_EQ(d->GroupBox1->Align(), alBottom);
    EXPECT_EQ(d->GroupBox1->Height(), 40);
    EXPECT_EQ(d->GroupBox1->Caption(), QStringLiteral(" "));
    EXPECT_EQ(d->ButtonEdit1->EditStyle(), ExStdCtrls::esButton);
    EXPECT_FALSE(d->ButtonEdit1->OnlyNum());
    EXPECT_EQ(d->ButtonEdit1->DropDownRows(), 8);
    EXPECT_EQ(d->ButtonEdit1->ButtonColor(), clBtnFace);
    EXPECT_EQ(d->BitBtn1->Caption(), QStringLiteral("Сохранить"));
    EXPECT_EQ(d->BitBtn1->ModalResult(), mrOk);
    EXPECT_EQ(d->BitBtn2->Caption(), QStringLiteral("Отмена"));
    EXPECT_EQ(d->BitBtn2->ModalResult(), mrCancel);
    EXPECT_TRUE(d->BitBtn2->Cancel());
    EXPECT_EQ(d->OpenDialog1->DefaultExt(), QStringLiteral("xmd"));
    EXPECT_EQ(d->OpenDialog1->Filter(), QStringLiteral("Файлы конфигурации|*.xmd"));
    d->Free();
}

TEST_F(ConfManager, WithoutAListFileNothingHappensUntilTheFirstAddMakesIt) {
    Show();
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_EQ(Form->ListBox1->ItemIndex(), -1);
    // With no row selected, edit, delete, run and designer all have to return quietly. An edit
    // that opened the dialog would block here, as no action is queued to close it.
    Form->BitBtn2Click(Form);
    Form->BitBtn4Click(Form);
    Form->BitBtn3Click(Form);
    Form->BitBtn5Click(Form);
    for (Word k : {VK_RETURN, VK_DELETE, VK_F4})
        Key(k);
    EXPECT_TRUE(Boxes.isEmpty());
    EXPECT_TRUE(Form->Visible());
    EXPECT_FALSE(QFile::exists(ListPath()));

    const QString project = MakeFile(QStringLiteral("Склад.xmd"));
    // Blanks around both the name and the path are typed on purpose; the saved line below has
    // neither.
    Enter(QStringLiteral("  Склад  "), QStringLiteral("  ") + project + QStringLiteral(" "));
    EXPECT_EQ(Rows(), QStringList{QStringLiteral("Склад")});
    EXPECT_EQ(Form->ListBox1->ItemIndex(), 0);
    EXPECT_EQ(ReadBytes(ListPath()), Cp1251Encode(QStringLiteral("Склад=") + project + QStringLiteral("\r\n")));
}

TEST_F(ConfManager, TheDialogRefusesWhatCannotBeSavedWithItsMessages) {
    const QString project = MakeFile(QStringLiteral("a.xmd"));
    const QString odd = MakeFile(QStringLiteral("файл✓.xmd"));
    const QString missing = Dir.filePath(QStringLiteral("нет.xmd"));
    struct Case {
        QString Name, Path, Message;
    };
    // The rows also fix the order of the checks. A path of blanks counts as empty, but an empty
    // name with a missing file reports the file, so the file is looked for before the name is
    // found empty. The check mark has no code in Windows-1251, the encoding of the list file.
    const std::vector<Case> cases{
        {QString(), project, QStringLiteral("Не все поля заполнены")},
        {QStringLiteral("Имя"), QStringLiteral("   "), QStringLiteral("Не все поля заполнены")},
        {QString(), missing, QStringLiteral("Файл ") + missing + QStringLiteral(" не найден")},
        {QStringLiteral("Имя"), missing, QStringLiteral("Файл ") + missing + QStringLiteral(" не найден")},
        {QStringLiteral("a=b"), project, QStringLiteral("Наименование не может содержать знак =")},
        {QStringLiteral("Имя✓"), project, QStringLiteral("Недопустимые символы в поле Наименование")},
        {QStringLiteral("Имя"), odd, QStringLiteral("Недопустимые символы в поле Файл")},
    };
    Show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Message.toStdString());
        // Each case expects exactly one box, so those of the case before are dropped.
        Boxes.clear();
        BoxFlags.clear();
        WhenDialogShows([this, c](TForm2 *d) {
            d->Edit1->SetText(c.Name);
            d->ButtonEdit1->SetText(c.Path);
            d->BitBtn1->Click();
            // Refused once the modal loop has asked: the dialog stays with its contents; the user gives up.
            WhenReady([this] { return !Boxes.isEmpty(); },
                      [c, d] {
                          EXPECT_TRUE(d->Visible());
                          EXPECT_EQ(d->Edit1->Text(), c.Name);
                          // Cancel ends the modal loop; without it the BitBtn1Click call below
                          // would not return.
                          d->BitBtn2->Click();
                      });
        });
        Form->BitBtn1Click(Form);
        EXPECT_EQ(Boxes, QStringList{QStringLiteral("Поля: ") + c.Message});
        ASSERT_EQ(BoxFlags.size(), 1u);
        // The flags also carry the button set, so the icon bits are masked out before comparing.
        EXPECT_EQ(BoxFlags[0] & MB_ICONMASK, MB_ICONWARNING);
    }
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_FALSE(QFile::exists(ListPath()));
}

// An empty name would bring up the message about unfilled fields if any of these ways ran the
// checks, so an empty Boxes shows that none did.
TEST_F(ConfManager, CancelEscapeAndTheCloseBoxNeverValidate) {
    Show();
    const std::vector<std::function<void(TForm2 *)>> ways{
        [](TForm2 *d) { d->BitBtn2->Click(); },
        [](TForm2 *d) {
            // Esc in the name field presses the Cancel button.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            // sendEvent delivers at once, straight to the field's widget, so the window needs no
            // real focus. The release follows so that the key is not left half pressed.
            QApplication::sendEvent(d->Edit1->Handle(), &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(d->Edit1->Handle(), &release);
        },
        [](TForm2 *d) { d->Close(); },
    };
    for (const auto &way : ways) {
        WhenDialogShows([way](TForm2 *d) {
            d->Edit1->SetText(QString());
            way(d);
        });
        Form->BitBtn1Click(Form);
    }
    EXPECT_TRUE(Boxes.isEmpty());
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_FALSE(QFile::exists(ListPath()));
}

TEST_F(ConfManager, EntriesAreAddressedByPositionAndLinesReadAsWritten) {
    const QString a = MakeFile(QStringLiteral("a.xmd")), b = MakeFile(QStringLiteral("b.xmd"));
    // Written by hand: a name with "=" is cut at the first one; a line without "=" has an empty name and stays.
    WriteBytes(ListPath(), Cp1251Encode(QStringLiteral("  Двое =") + a + QStringLiteral("\r\nДвое=") + b +
                                        QStringLiteral("\r\nx=y=") + a + QStringLiteral("\r\nбез знака\r\n")));
    Show();
    // Only what stands before the first "=" is shown, with its blanks kept: "x=y=<path>" gives
    // "x", and the line with no "=" gives an empty row. Four lines therefore make four rows, and a
    // row's index is also its line's index.
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("  Двое "), QStringLiteral("Двое"), QStringLiteral("x"), QString()}));
    EXPECT_EQ(Form->ListBox1->ItemIndex(), 0);

    // Editing the second of two equal names rewrites only its line.
    Form->ListBox1->SetItemIndex(1);
    WhenDialogShows([b](TForm2 *d) {
        EXPECT_EQ(d->Edit1->Text(), QStringLiteral("Двое"));
        EXPECT_EQ(d->ButtonEdit1->Text(), b);
        d->Edit1->SetText(QStringLiteral("Трое"));
        d->BitBtn1->Click();
    });
    // F4 opens the dialog on the selected row, and the call returns after the queued action has
    // saved it.
    Key(VK_F4);
    EXPECT_EQ(Form->ListBox1->ItemIndex(), 1);
    // The lines not edited come back byte for byte, the odd ones included: "x=y=" keeps its second
    // "=", and the last line gains none.
    EXPECT_EQ(ReadBytes(ListPath()),
              Cp1251Encode(QStringLiteral("  Двое =") + a + QStringLiteral("\r\nТрое=") + b + QStringLiteral("\r\nx=y=") +
                           a + QStringLiteral("\r\nбез знака\r\n")));

    // Deleting asks first; No keeps everything.
    Form->ListBox1->SetItemIndex(0);
    BoxAnswer = IDNO;
    Key(VK_DELETE);
    EXPECT_EQ(Rows().size(), 4);
    // One box in all, so the edit above raised none.
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_EQ(Boxes[0], QStringLiteral("Удаление: Удалить выбранную запись?"));
    EXPECT_EQ(BoxFlags[0] & MB_ICONMASK, MB_ICONQUESTION);
    BoxAnswer = IDYES;
    Form->BitBtn4Click(Form);
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("Трое"), QStringLiteral("x"), QString()}));
    // Rows remain after the deletion, yet none is selected; the Enter that follows relies on it.
    EXPECT_EQ(Form->ListBox1->ItemIndex(), -1);
    // With no row selected Enter starts nothing.
    Key(VK_RETURN);
    EXPECT_TRUE(Form->Visible());
    EXPECT_EQ(ReadBytes(ListPath()), Cp1251Encode(QStringLiteral("Трое=") + b + QStringLiteral("\r\nx=y=") + a +
                                                  QStringLiteral("\r\nбез знака\r\n")));
}

TEST_F(ConfManager, AFailedSaveKeepsThePreviousFileAndTheChangeInTheWindow) {
    const QString a = MakeFile(QStringLiteral("a.xmd"));
    const QByteArray before = Cp1251Encode(QStringLiteral("Один=") + a + QStringLiteral("\r\n"));
    WriteBytes(ListPath(), before);
    Show();
    // A file-size limit below the new file makes the write fail part-way, also for root.
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit low = old;
    // Room for the old content and 8 bytes more. The new line needs 23 bytes for the name, one for
    // "=", two for the line end and the path besides, so the write cannot finish. Lowering the
    // soft limit alone allows it to be raised again without privileges.
    low.rlim_cur = rlim_t(before.size() + 8);
    // By default SIGXFSZ kills the process. Ignored, it lets the write fail with an error that the
    // program can report.
    auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
    bool raised = false;
    try {
        Enter(QStringLiteral("Второй с длинным именем"), a);
    } catch (const Exception &) {
        raised = true;
    }
    // The limit holds for the whole process, test output included, so it is lifted before the
    // checks below, whichever way the try block ended.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_TRUE(raised);
    EXPECT_EQ(ReadBytes(ListPath()), before);
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("Один"), QStringLiteral("Второй с длинным именем")}));
    // Hidden files are listed too, so a leftover temporary file with ConfList in its name would be
    // noticed.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("ConfList")),
              QStringList{QStringLiteral("ConfList.ini")});
}

// A stand-in program that writes its arguments and working folder beside itself.
QString StandIn(const QString &Folder, const QString &Name) {
    const QString path = QDir(Folder).filePath(Name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // Writes the argument count, each argument on its own line and then the working folder. The
    // text goes to a .tmp file that is renamed at the end, so whoever waits for the .args file
    // finds it complete.
    f.write("#!/bin/sh\nout=\"$(dirname \"$0\")/$(basename \"$0\").args\"\n"
            "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; pwd; } > \"$out.tmp\"\n"
            "mv \"$out.tmp\" \"$out\"\n");
    // Closed before it is run: Linux refuses to execute a file that is still open for writing.
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}
QStringList WaitForArgs(const QString &Path) {
    QElapsedTimer t;
    t.start();
    // The started program runs on its own, so its result is polled for up to 10 seconds. After
    // that the read gives an empty list and the caller's comparison fails.
    while (!QFile::exists(Path) && t.elapsed() < 10000)
        QThread::msleep(10);
    return QString::fromLocal8Bit(ReadBytes(Path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST_F(ConfManager, RunStartsTheEngineOnTheQuotedPathInTheProgramFolderAndCloses) {
    StandIn(Dir.path(), QStringLiteral("runvale"));
    // A blank and a double quote are the characters that could split or cut the path on its way.
    // The expected count of 1 shows that it arrived as a single argument.
    const QStringList paths{MakeFile(QStringLiteral("with blanks.xmd")), MakeFile(QStringLiteral("a\"b D.xmd"))};
    for (const QString &p : paths) {
        SCOPED_TRACE(p.toStdString());
        // Without this the wait would find the previous path's result and return at once.
        QFile::remove(Dir.filePath(QStringLiteral("runvale.args")));
        // A successful run closes the form, so each path starts from a new one, built as in SetUp.
        Form->Free();
        Form = Construct<TForm1>(static_cast<TComponent *>(nullptr));
        Form->SetExeDir(Dir.path());
        WriteBytes(ListPath(), Cp1251Encode(QStringLiteral("Проект=") + p + QStringLiteral("\r\n")));
        Show();
        Key(VK_RETURN);
        EXPECT_FALSE(Form->Visible());
        EXPECT_EQ(WaitForArgs(Dir.filePath(QStringLiteral("runvale.args"))),
                  (QStringList{QStringLiteral("1"), p, QDir(Dir.path()).canonicalPath()}));
    }
    EXPECT_TRUE(Boxes.isEmpty());
}

TEST_F(ConfManager, AFailedEngineStartNamesTheReasonAndKeepsEverything) {
    const QString a = MakeFile(QStringLiteral("a.xmd"));
    const QByteArray list = Cp1251Encode(QStringLiteral("Один=") + a + QStringLiteral("\r\n"));
    WriteBytes(ListPath(), list);
    Show();
    struct Case {
        std::function<void()> Prepare;
        QString Text;
    };
    const QString runvale = Dir.filePath(QStringLiteral("runvale"));
    // The cases run in this order and build on one another: no file at all, then a file without
    // the right to execute, then an executable one whose content is no program.
    const std::vector<Case> cases{
        {[] {}, QStringLiteral("Файл runvale не найден")},
        {[runvale] {
             WriteBytes(runvale, "#!/bin/sh\n");
             QFile::setPermissions(runvale, QFile::ReadOwner | QFile::WriteOwner);
         },
         QStringLiteral("Невозможно получить доступ к файлу runvale")},
        {[runvale] {
             // The literal is split because E is a hexadecimal digit and would be taken into the
             // \x7f escape. The length counts that byte and the 30 characters after it.
             WriteBytes(runvale, QByteArray("\x7f" "ELF garbage that is no program", 31));
             QFile::setPermissions(runvale, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
         },
         QStringLiteral("Exe файл не является файлом Win32")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        c.Prepare();
        try {
            // The handler is called directly, not through the event loop, so its exception arrives
            // here.
            Form->BitBtn3Click(Form);
            ADD_FAILURE() << "no error";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), c.Text);
        }
        EXPECT_TRUE(Form->Visible());
        EXPECT_EQ(Rows(), QStringList{QStringLiteral("Один")});
        EXPECT_EQ(ReadBytes(ListPath()), list);
    }
}

TEST_F(ConfManager, TheDesignerStartClosesSetholmWhateverItsResult) {
    const QString a = MakeFile(QStringLiteral("b c.xmd"));
    WriteBytes(ListPath(), Cp1251Encode(QStringLiteral("Один=") + a + QStringLiteral("\r\n")));
    Show();
    // Unlike the engine, a designer that is not there raises nothing: the form closes and no box
    // appears.
    Form->BitBtn5Click(Form); // no Mardelle in the folder
    EXPECT_FALSE(Form->Visible());
    EXPECT_TRUE(Boxes.isEmpty());

    StandIn(Dir.path(), QStringLiteral("Mardelle"));
    // The same form is shown again, now with a program to find, and has to pass on the entry's
    // path as before.
    Form->Show();
    Form->BitBtn5Click(Form);
    EXPECT_FALSE(Form->Visible());
    EXPECT_EQ(WaitForArgs(Dir.filePath(QStringLiteral("Mardelle.args"))),
              (QStringList{QStringLiteral("1"), a, QDir(Dir.path()).canonicalPath()}));
}

} // namespace
